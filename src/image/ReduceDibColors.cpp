#include "image/ReduceDibColors.h"

#include "image/DiffuseError.h"
#include "image/MedianCutQuantizer.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the palette into the first k of `entries` table slots (the rest
// zero) and sets biClrUsed to k, which moves the pixel array up behind it.
void SetPalette(HDIB dib, const CMedianCutQuantizer& q, int entries) {
    RGBQUAD* table = DibColorTable(dib);
    std::memset(table, 0, sizeof(RGBQUAD) * size_t(entries));
    const int k = q.BoxCount();
    for (int i = 0; i < k; ++i)
        table[i] = q.PaletteColor(i);
    DibHeader(dib)->biClrUsed = uint32_t(k);
}

// Maps the pixel at column x of memory row y and diffuses its error.
int MapAndDiffuse(const CMedianCutQuantizer& q, const RGBQUAD* table, uint8_t* p, int x, int y,
                  int w, int h, int64_t stride) {
    const int index = q.MapPixel(p);
    DiffuseError(p, reinterpret_cast<const uint8_t*>(&table[index]), x, y, w, h, stride);
    return index;
}

} // namespace

HDIB ReduceDibColors256(HDIB dib, int n) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    CMedianCutQuantizer q;
    if (!q.Build(DibBits(dib), w, h, int(std::min(unsigned(n), 256u)))) return nullptr;
    HDIB out = CreateDib(8, w, h);
    if (!out) return nullptr;
    SetPalette(out, q, 256);

    const RGBQUAD* table = DibColorTable(out);
    const int64_t stride = DibStride(w, 24), outStride = DibStride(w, 8);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibBits(dib) + y * stride;
        uint8_t* o = DibBits(out) + y * outStride;
        for (int x = 0; x < w; ++x, p += 3)
            o[x] = uint8_t(MapAndDiffuse(q, table, p, x, y, w, h, stride));
    }
    return out;
}

HDIB ReduceDibColors16(HDIB dib, int n) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    CMedianCutQuantizer q;
    // More than 16 boxes would index past a 4-bit picture's table.
    if (!q.Build(DibBits(dib), w, h, std::min(n, 16))) return nullptr;
    HDIB out = CreateDib(4, w, h);
    if (!out) return nullptr;
    SetPalette(out, q, 16);

    const RGBQUAD* table = DibColorTable(out);
    const int64_t stride = DibStride(w, 24), outStride = DibStride(w, 4);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibBits(dib) + y * stride;
        uint8_t* o = DibBits(out) + y * outStride;
        for (int x = 0; x < w; x += 2, p += 6, ++o) {
            const int left = MapAndDiffuse(q, table, p, x, y, w, h, stride);
            // An odd last pixel fills the high nibble and leaves the low one 0.
            const int right =
                x + 1 < w ? MapAndDiffuse(q, table, p + 3, x + 1, y, w, h, stride) : 0;
            *o = uint8_t(left << 4 | right);
        }
    }
    return out;
}
