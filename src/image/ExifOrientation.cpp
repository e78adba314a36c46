/*
 * Finds the orientation through libexif and falls back to 1 when the input, the library or the
 * entry fails a check. The block is first brought to the one form the parser takes, then loaded
 * into an ExifData that is released before returning.
 */
#include "image/ExifOrientation.h"

#include "image/LookLibraries.h"

#include <cstring>
#include <vector>

namespace {
const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
} // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
    if (!data || size < 8 || size > (1u << 20)) return 1;
    // libexif wants the APP1 header; a bare TIFF block gets one in front.
    std::vector<uint8_t> withHeader;
    if (size < 6 || std::memcmp(data, kExifHeader, 6) != 0) {
        withHeader.assign(kExifHeader, kExifHeader + 6);
        withHeader.insert(withHeader.end(), data, data + size);
        data = withHeader.data();
        size = withHeader.size();
    }
    const ExifFunctions* exif = LoadExif();
    if (!exif) return 1;
    ExifData* ed = exif->exif_data_new();
    if (!ed) return 1;
    // Read what is there; never add or repair entries.
    exif->exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // The size test at the top keeps this narrowing to unsigned lossless.
    exif->exif_data_load_data(ed, data, unsigned(size));
    int orientation = 1;
    ExifEntry* e = exif->exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // Format and count come from the file, so both are checked before two bytes are read as a
    // short.
    if (e && e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->data && e->size >= 2) {
        const int v = exif->exif_get_short(e->data, exif->exif_data_get_byte_order(ed));
        if (v >= 1 && v <= 8) orientation = v;
    }
    exif->exif_data_unref(ed);
    return orientation;
}
