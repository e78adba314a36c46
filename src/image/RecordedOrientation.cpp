/*
 * Reads the orientation from a picture's EXIF data and brings the picture upright. ExifOrientation
 * yields 1 to 8, with 1 for data it cannot use, and TakeUpright looks that number up in a table of
 * at most two RotateDib steps. The picture's handle passes from step to step, and a step that does
 * something frees the picture it was given.
 */
#include "image/RecordedLook.h"
#include "image/RotateDib.h"

#include <atomic>
#include <cstring>
#include <libexif/exif-data.h>
#include <vector>

namespace {

std::atomic<bool> g_orientation{true};
std::atomic<bool> g_colorProfile{true};

const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// The codes of RotateDib, applied in order, that bring each orientation upright.
struct Steps {
    int first, second;
};
// RotateDib has no half turn, so orientation 3 takes two quarter turns.
const Steps kUpright[9] = {
    {0, 0},                           // unused
    {0, 0},                           // 1: as stored
    {MIRROR_LEFT_RIGHT, 0},           // 2
    {ROTATE_CW90, ROTATE_CW90},       // 3
    {FLIP_TOP_BOTTOM, 0},             // 4
    {ROTATE_CW90, MIRROR_LEFT_RIGHT}, // 5: transpose
    {ROTATE_CW90, 0},                 // 6
    {ROTATE_CW90, FLIP_TOP_BOTTOM},   // 7: transverse
    {ROTATE_CCW90, 0},                // 8
};

// Takes ownership of dib: code 0 hands it straight back, and otherwise it is freed even when
// RotateDib fails and null is returned.
HDIB TakeStep(HDIB dib, int code) {
    if (!code || !dib) return dib;
    HDIB r = RotateDib(code, dib);
    // RotateDib writes pixels only, so a palette picture's colours must be carried over before the
    // source is freed.
    if (r && DibBitCount(r) <= 8)
        std::memcpy(DibColorTable(r), DibColorTable(dib),
                    sizeof(RGBQUAD) * size_t(DibColorCount(dib)));
    FreeDib(dib);
    return r;
}

} // namespace

void SetRecordedLookUse(RecordedLookUse use) {
    g_orientation = use.orientation;
    g_colorProfile = use.colorProfile;
}

RecordedLookUse GetRecordedLookUse() {
    return RecordedLookUse{g_orientation.load(), g_colorProfile.load()};
}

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
    ExifData* ed = exif_data_new();
    if (!ed) return 1;
    // Read what is there; never add or repair entries.
    exif_data_unset_option(ed, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(ed, data, unsigned(size));
    int orientation = 1;
    ExifEntry* e = exif_content_get_entry(ed->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (e && e->format == EXIF_FORMAT_SHORT && e->components == 1 && e->data && e->size >= 2) {
        // The two bytes follow the data's own byte order: 00 06 is 6 big-endian but 1536
        // little-endian, which the range test turns away.
        const int v = exif_get_short(e->data, exif_data_get_byte_order(ed));
        if (v >= 1 && v <= 8) orientation = v;
    }
    exif_data_unref(ed);
    return orientation;
}

HDIB TakeUpright(HDIB dib, int orientation) {
    if (!dib || orientation < 2 || orientation > 8) return dib;
    const Steps s = kUpright[orientation];
    return TakeStep(TakeStep(dib, s.first), s.second);
}
