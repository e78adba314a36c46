/*
 * Copies a top-down bitmap into a new picture of the same depth, row by row because the two may
 * pad their rows differently.
 */
#include "image/Dib.h"

#include <cstring>

HDIB DibFromBitmap(const BITMAP& bm) {
    const int b = bm.bmBitsPixel;
    if (!bm.bmBits || (b != 16 && b != 24 && b != 32) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    const int64_t stride = DibStride(bm.bmWidth, b);
    const int64_t used = (int64_t(bm.bmWidth) * b + 7) / 8;
    // The source need not pad its rows: 3 pixels of 24 bits take 9 bytes there and 12 in the
    // picture.
    if (bm.bmWidthBytes < used) return nullptr;
    HDIB dib = CreateDib(b, bm.bmWidth, bm.bmHeight);
    if (!dib) return nullptr;
    // The bitmap's rows are top-down, the picture's bottom-up.
    for (int y = 0; y < bm.bmHeight; ++y)
        std::memcpy(DibBits(dib) + int64_t(bm.bmHeight - 1 - y) * stride,
                    bm.bmBits + int64_t(y) * bm.bmWidthBytes, size_t(used));
    return dib;
}
