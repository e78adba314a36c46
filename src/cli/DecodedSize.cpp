/*
 * Estimates how many bytes a picture occupies once decoded without decoding it, and gives the
 * memory budget for such pictures. Files with a JPEG extension go to the JPEG size reader, other
 * files are tested for a PNG or BMP signature, and whatever matches neither is put to the plug-in
 * host. Dimensions from the first two routes are turned into the size of a 24-bit DIB, while the
 * host's figure is returned as it stands.
 */
#include "cli/DecodedSize.h"

#include "cli/ConverterPlugins.h"
#include "image/Dib.h"
#include "image/ReadPicture.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "plugins/SusiePluginHost.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Assembled unsigned, then converted to signed, because a BMP stores a negative height for rows
// kept top-down.
int32_t LittleEndian32(const unsigned char* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

// Width and height from the first bytes of a PNG (IHDR) or a BMP (the
// info header after the 14-byte file header).
bool HeaderSize(const std::string& path, int64_t* width, int64_t* height) {
    std::FILE* f = OpenRegularFile(path.c_str());
    if (!f) return false;
    // 26 bytes reach just past the BMP height field (offset 22 plus 4); the PNG height ends at 24.
    unsigned char head[26] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 24 && std::equal(std::begin(kPng), std::end(kPng), head) &&
        std::equal(head + 12, head + 16, "IHDR")) {
        *width = BigEndian32(head + 16);
        *height = BigEndian32(head + 20);
        return true;
    }
    // Widening to 64 bits before abs keeps the most negative 32-bit value from overflowing.
    if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
        *width = std::abs(int64_t(LittleEndian32(head + 18)));
        *height = std::abs(int64_t(LittleEndian32(head + 22)));
        return true;
    }
    return false;
}

} // namespace

uint64_t DecodedPictureBytes(const std::string& path) {
    int64_t width = 0, height = 0;
    const std::string ext = GetExtensionPart(path);
    if (EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg")) {
        int w = 0, h = 0;
        if (!ReadJpegSize(path.c_str(), &w, &h)) return 0;
        width = w, height = h;
    } else if (!HeaderSize(path, &width, &height)) {
        // Other formats are the plug-ins': their own count includes what
        // their decoders hold besides the picture.
        EnsureConverterPluginsLoaded();
        return thePluginHost.PictureMemory(path.c_str());
    }
    if (width <= 0 || height <= 0) return 0;
    // Larger pictures are refused by the readers before they allocate.
    const uint64_t stride = uint64_t(DibStride(width, 24));
    // Dividing first keeps the product from wrapping. A 100x50 picture has a stride of 300, so
    // 15000 bytes of pixels plus the 40-byte header.
    const uint64_t pixels = stride > kMaxDibImageBytes / uint64_t(height)
                                ? kMaxDibImageBytes
                                : stride * uint64_t(height);
    return sizeof(BITMAPINFOHEADER) + pixels;
}

uint64_t DefaultPictureMemory() {
    constexpr uint64_t kMost = uint64_t(3) << 29; // 1.5 GiB
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, in which case the cap itself is the budget.
    if (pages <= 0 || pageSize <= 0) return kMost;
    return std::min(kMost, uint64_t(pages) * uint64_t(pageSize) / 2);
}
