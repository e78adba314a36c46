/*
 * Widens pictures to 24 bits under three ownership rules: a new picture for the caller, a
 * replacement for one handed over, or a view whose copy a holder keeps. Rows are converted in
 * memory order, so nothing is flipped.
 */
#include "image/Dib.h"
#include "image/DibPtr.h"
#include "image/PixelIndex.h"

#include <cstring>

HDIB ConvertDibTo24(HDIB dib) {
    if (!dib) return nullptr;
    const int bits = DibBitCount(dib);
    // Even a picture that needs no widening is copied, so the caller can free the result
    // independently of the source.
    if (bits == 24) return CopyDib(dib);
    const int w = DibWidth(dib), h = DibHeight(dib);
    HDIB out = CreateDib(24, w, h);
    if (!out) return nullptr;
    const RGBQUAD* table = DibColorTable(dib);
    const unsigned entries = unsigned(DibColorCount(dib));
    const int64_t srcStride = DibStride(w, bits);
    const int64_t dstStride = DibStride(w, 24);
    for (int r = 0; r < h; ++r) {
        const uint8_t* s = DibBits(dib) + r * srcStride;
        uint8_t* d = DibBits(out) + r * dstStride;
        for (int x = 0; x < w; ++x, d += 3) {
            if (bits <= 8) {
                unsigned i = ReadPixelIndex(s, x, bits);
                // An index past the table would read foreign memory; show black.
                if (i < entries) {
                    d[0] = table[i].rgbBlue;
                    d[1] = table[i].rgbGreen;
                    d[2] = table[i].rgbRed;
                }
            } else if (bits == 16) {
                // Five bits per channel, blue lowest. 0x7FFF becomes 248, 248, 248, and the top
                // bit is ignored.
                unsigned v = s[2 * x] | (s[2 * x + 1] << 8);
                d[0] = uint8_t((v & 31) * 8);
                d[1] = uint8_t(((v >> 5) & 31) * 8);
                d[2] = uint8_t(((v >> 10) & 31) * 8);
            } else if (bits == 32) {
                std::memcpy(d, s + 4 * x, 3);
            }
        }
    }
    return out;
}

HDIB TakeAs24(HDIB dib) {
    if (!dib || DibBitCount(dib) == 24) return dib;
    HDIB wide = ConvertDibTo24(dib);
    // Freed even when widening failed, so the old pointer is dead after a null result too.
    FreeDib(dib);
    return wide;
}

HDIB As24(HDIB dib, DibPtr& holder) {
    if (!dib || DibBitCount(dib) == 24) return dib;
    // The returned pointer is valid only while the holder keeps this copy.
    holder.reset(ConvertDibTo24(dib));
    return holder.get();
}
