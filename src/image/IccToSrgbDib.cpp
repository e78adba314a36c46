/*
 * Presents a picture to IccRowsToSrgb as rows of blue, green, red: its pixels directly when
 * 24-bit, or its colour table repacked as a single row.
 */
#include "image/IccToSrgb.h"

#include <vector>

bool ConvertDibToSrgb(HDIB dib, const uint8_t* icc, size_t size, bool greySamples) {
    if (!dib) return false;
    const int bits = DibBitCount(dib);
    const int w = DibWidth(dib), h = DibHeight(dib);
    if (bits == 24) {
        const ptrdiff_t stride = ptrdiff_t(DibStride(w, 24));
        // Rows are stored bottom-up, so the top one starts at (h - 1) * stride and the step is
        // negative: with stride 12 and 4 rows it begins at byte 36.
        return IccRowsToSrgb(BgrRows{DibBits(dib) + (h - 1) * stride, -stride, w, h}, icc, size,
                             greySamples);
    }
    if (bits > 8) return false;
    // The colour table, as one row of pixels.
    RGBQUAD* table = DibColorTable(dib);
    const int n = DibColorCount(dib);
    std::vector<uint8_t> row(size_t(n) * 3);
    for (int i = 0; i < n; ++i)
        row[i * 3] = table[i].rgbBlue, row[i * 3 + 1] = table[i].rgbGreen,
                row[i * 3 + 2] = table[i].rgbRed;
    if (!IccRowsToSrgb(BgrRows{row.data(), 0, n, 1}, icc, size, greySamples)) return false;
    for (int i = 0; i < n; ++i)
        table[i] = RGBQUAD{row[i * 3], row[i * 3 + 1], row[i * 3 + 2], 0};
    return true;
}
