#include "image/FilterDib.h"

HDIB FilterDib(HDIB dib, const RECT* rect, DibPixelFunc fn, int32_t param) {
    // The pixel addresses below step three bytes at a time.
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    HDIB out = CopyDib(dib);
    if (!out) return nullptr;
    const RECT whole{0, 0, DibWidth(dib), DibHeight(dib)};
    // Clipping keeps a careless rectangle from writing outside the copy.
    const RECT r = rect ? IntersectRect(*rect, whole) : whole;
    if (!fn || IsRectEmpty(r)) return out;

    const int64_t stride = DibStride(DibWidth(out), 24);
    uint8_t* row = DibPixelPtrTopDown(out, r.left, r.top);
    for (int y = r.top; y < r.bottom; ++y, row -= stride) {
        uint8_t* p = row;
        for (int x = r.left; x < r.right; ++x, p += 3)
            fn(dib, x, y, p, param);
    }
    return out;
}
