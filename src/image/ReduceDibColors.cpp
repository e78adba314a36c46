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

// Builds a palette of at most `colours` boxes and maps every pixel to it in
// reading order, diffusing each pixel's error into its neighbours before the
// next is mapped. `bits` is 8 or 4; at 4 bits two pixels share a byte, the
// left one in the high nibble, and an odd last pixel leaves the low nibble 0.
HDIB ReduceWithMedianCut(HDIB dib, int colours, int bits) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    CMedianCutQuantizer q;
    if (!q.Build(DibBits(dib), w, h, colours)) return nullptr;
    HDIB out = CreateDib(bits, w, h);
    if (!out) return nullptr;
    SetPalette(out, q, 1 << bits);

    const RGBQUAD* table = DibColorTable(out);
    const int64_t stride = DibStride(w, 24), outStride = DibStride(w, bits);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibBits(dib) + y * stride;
        uint8_t* o = DibBits(out) + y * outStride;
        for (int x = 0; x < w; ++x, p += 3) {
            const int index = q.MapPixel(p);
            DiffuseError(p, reinterpret_cast<const uint8_t*>(&table[index]), x, y, w, h, stride);
            if (bits == 8)
                o[x] = uint8_t(index);
            else
                o[x / 2] = uint8_t(x % 2 ? o[x / 2] | index : index << 4);
        }
    }
    return out;
}

} // namespace

HDIB ReduceDibColors256(HDIB dib, int n) {
    return ReduceWithMedianCut(dib, int(std::min(unsigned(n), 256u)), 8);
}

HDIB ReduceDibColors16(HDIB dib, int n) {
    // More than 16 boxes would index past a 4-bit picture's table.
    return ReduceWithMedianCut(dib, std::min(n, 16), 4);
}
