/*
 * Builds a picture from a header and pixel bytes whose sizes may disagree. The sizes the header
 * implies are checked against the two given ranges before the table or pixels are read. Palette
 * pictures then have their indices resolved to colours, while deeper ones keep header, masks or
 * table, and row format. Both paths fetch source rows through one helper, so the result is
 * bottom-up either way.
 */
#include "image/Dib.h"
#include "image/PixelIndex.h"
#include "platform/MemoryBlock.h"

#include <cstring>

namespace {

// Includes 2 bits, which CreateDib refuses, because palette depths leave here as 24-bit pictures.
bool ValidBitCount(int b) {
    return b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
}

// Source memory row r of a picture that may be stored top-down.
const uint8_t* SourceRow(const uint8_t* bits, int64_t stride, int height, bool topDown, int r) {
    // For a top-down picture of height 4, row 0 is taken from stored row 3.
    return bits + stride * (topDown ? height - 1 - r : r);
}

} // namespace

HDIB DibFromPackedDib(const void* info, size_t infoBytes, const void* bits, size_t bitsBytes) {
    if (!info || !bits || infoBytes < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER bi;
    // Copied out so the fields can be read whatever the alignment of the source.
    std::memcpy(&bi, info, sizeof bi);
    const int b = bi.biBitCount;
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (!ValidBitCount(b) || bi.biWidth <= 0 || bi.biHeight == 0 || bi.biHeight == INT32_MIN)
        return nullptr;
    if (bi.biSize < sizeof(BITMAPINFOHEADER) || bi.biSize > infoBytes) return nullptr;
    if (bi.biCompression != BI_RGB && !(bi.biCompression == BI_BITFIELDS && b > 8)) return nullptr;
    const bool topDown = bi.biHeight < 0;
    const int h = topDown ? -bi.biHeight : bi.biHeight;
    const int w = bi.biWidth;
    const int64_t stride = DibStride(w, b);
    const uint64_t need = uint64_t(stride) * uint64_t(h);
    if (need > kMaxDibImageBytes || need > bitsBytes) return nullptr;
    const auto* src = static_cast<const uint8_t*>(bits);

    if (b <= 8) {
        // A count of zero stands for the full table, 16 entries at 4 bits.
        uint64_t entries = bi.biClrUsed ? bi.biClrUsed : (1u << b);
        if (entries > 256) return nullptr;
        // The table may be shorter than the depth allows only if the header says so.
        if (bi.biSize + 4 * entries > infoBytes) return nullptr;
        HDIB out = CreateDib(24, w, h);
        if (!out) return nullptr;
        const auto* table =
            reinterpret_cast<const RGBQUAD*>(static_cast<const uint8_t*>(info) + bi.biSize);
        const int64_t dstStride = DibStride(w, 24);
        for (int r = 0; r < h; ++r) {
            const uint8_t* s = SourceRow(src, stride, h, topDown, r);
            uint8_t* d = DibBits(out) + r * dstStride;
            for (int x = 0; x < w; ++x, d += 3) {
                unsigned i = ReadPixelIndex(s, x, b);
                if (i >= entries) continue; // stays black
                d[0] = table[i].rgbBlue;
                d[1] = table[i].rgbGreen;
                d[2] = table[i].rgbRed;
            }
        }
        return out;
    }

    // Has to match how DibBits finds the pixels, or the rows would be written to the wrong place.
    // The product is 64-bit because a count of 0x40000000 would wrap to 0 in 32 bits.
    const uint64_t tableBytes = bi.biCompression == BI_BITFIELDS ? 12 : 4 * uint64_t(bi.biClrUsed);
    if (bi.biSize + tableBytes > infoBytes) return nullptr;
    // Never smaller than the rows need, whatever biSizeImage claims.
    const uint64_t image = need;
    const size_t head = size_t(bi.biSize + tableBytes);
    auto out = static_cast<HDIB>(MemBlockAlloc(head + image));
    if (!out) return nullptr;
    // Takes over longer headers whole, along with the masks or table behind them.
    std::memcpy(out, info, head);
    BITMAPINFOHEADER* oh = DibHeader(out);
    // The height turns positive because the rows below are stored bottom-up.
    oh->biHeight = h;
    oh->biSizeImage = uint32_t(image);
    uint8_t* dst = DibBits(out);
    for (int r = 0; r < h; ++r)
        std::memcpy(dst + r * stride, SourceRow(src, stride, h, topDown, r), size_t(stride));
    return out;
}
