/*
 * Builds a palette picture from top-first indices, packing two into a byte when four bits are
 * enough, and can grey a colour table in place.
 */
#include "image/PaletteDib.h"

#include <cstring>

HDIB MakePaletteDib(int width, int height, const RGBQUAD* palette, int entries,
                    const uint8_t* indices) {
    if (entries < 1 || entries > 256 || !palette || !indices) return nullptr;
    const int bits = entries <= 16 ? 4 : 8;
    HDIB out = CreateDib(bits, width, height);
    if (!out) return nullptr;
    RGBQUAD* table = DibColorTable(out);
    std::memset(table, 0, sizeof(RGBQUAD) * size_t(1 << bits));
    std::memcpy(table, palette, sizeof(RGBQUAD) * size_t(entries));
    // The pixel rows sit behind the table, which shrinks with biClrUsed.
    DibHeader(out)->biClrUsed = uint32_t(entries);
    const int64_t stride = DibStride(width, bits);
    for (int y = 0; y < height; ++y) {
        // DibBits must be asked after biClrUsed is set: with 5 entries the rows start 20 bytes
        // past the table's start, not 64. Input row 0 goes to the last row in memory.
        uint8_t* row = DibBits(out) + int64_t(height - 1 - y) * stride;
        const uint8_t* in = indices + int64_t(y) * width;
        if (bits == 8) {
            std::memcpy(row, in, size_t(width));
            continue;
        }
        // The indices are ORed in, so the row must start at zero: 3 then 10 give 0x3A.
        std::memset(row, 0, size_t(stride));
        for (int x = 0; x < width; ++x)
            row[x >> 1] |= uint8_t(in[x] << ((x & 1) ? 0 : 4));
    }
    return out;
}

void MakePaletteGrey(HDIB dib) {
    RGBQUAD* table = DibColorTable(dib);
    for (int i = 0, n = DibColorCount(dib); i < n; ++i) {
        // Adding 1 rounds to the nearest: a sum of 5 gives 2, a sum of 4 gives 1.
        const int v = (table[i].rgbRed + table[i].rgbGreen + table[i].rgbBlue + 1) / 3;
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = uint8_t(v);
    }
}
