#include "image/RotateDib.h"

#include <cstring>

HDIB RotateDib(int code, HDIB p) {
    if (!p) return nullptr;
    const int k = code / 90;
    if (k != 1 && k != 3 && k != 4 && k != 5) return nullptr;
    const int w = DibWidth(p), h = DibHeight(p), b = DibBitCount(p);
    const bool turn = k == 1 || k == 3;
    HDIB r = turn ? CreateDib(b, h, w) : CreateDib(b, w, h);
    if (!r) return nullptr;
    const int n = b / 8;
    const int rw = DibWidth(r), rh = DibHeight(r);
    const int64_t ps = DibStride(w, b), rs = DibStride(rw, b);
    uint8_t* const pb = DibBits(p);
    uint8_t* const rb = DibBits(r);
    // Top-down (x, y) of either picture lives at memory row height - 1 - y.
    auto at = [](uint8_t* bits, int64_t stride, int height, int n, int x, int y) {
        return bits + int64_t(height - 1 - y) * stride + int64_t(x) * n;
    };

    if (k == 4) {
        for (int y = 0; y < rh; ++y)
            std::memcpy(rb + int64_t(rh - 1 - y) * rs, pb + int64_t(y) * ps, size_t(rs));
        return r;
    }
    for (int y = 0; y < rh; ++y) {
        uint8_t* d = at(rb, rs, rh, n, 0, y);
        for (int x = 0; x < rw; ++x, d += n) {
            int sx, sy;
            if (k == 1) {
                sx = y;
                sy = h - 1 - x;
            } else if (k == 3) {
                sx = w - 1 - y;
                sy = x;
            } else {
                sx = w - 1 - x;
                sy = y;
            }
            std::memcpy(d, at(pb, ps, h, n, sx, sy), size_t(n));
        }
    }
    return r;
}
