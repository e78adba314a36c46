/*
 * Makes a turned, flipped or mirrored copy of a picture, leaving the source unchanged and the new
 * picture to the caller. Both pictures are addressed from the top left through Plane, which hides
 * the bottom-up row order. Only pixels are copied, so the colour table of a palette picture is
 * left to the caller.
 */
#include "image/RotateDib.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns walk the source column-wise; square tiles keep both pictures' rows
// in cache, which matters for camera-sized pictures.
constexpr int kTile = 64;

struct Plane {
    uint8_t* bits;
    int64_t stride;
    int height;
    // Rows are stored bottom up: with a height of 10, y = 0 is stored row 9.
    uint8_t* At(int x, int y, int n) const {
        return bits + int64_t(height - 1 - y) * stride + int64_t(x) * n;
    }
};

} // namespace

HDIB RotateDib(int code, HDIB p) {
    if (!p) return nullptr;
    // 90, 270, 360 and 450 give 1, 3, 4 and 5; 180 gives 2 and is refused.
    const int k = code / 90;
    if (k != 1 && k != 3 && k != 4 && k != 5) return nullptr;
    const int w = DibWidth(p), h = DibHeight(p), b = DibBitCount(p);
    const bool turn = k == 1 || k == 3;
    HDIB r = turn ? CreateDib(b, h, w) : CreateDib(b, w, h);
    if (!r) return nullptr;
    const int n = b / 8;
    const int rw = DibWidth(r), rh = DibHeight(r);
    const Plane src{DibBits(p), DibStride(w, b), h};
    const Plane dst{DibBits(r), DibStride(rw, b), rh};

    if (k == 4) {
        for (int y = 0; y < rh; ++y)
            std::memcpy(dst.At(0, y, n), src.At(0, h - 1 - y, n), size_t(dst.stride));
        return r;
    }
    if (k == 5) {
        for (int y = 0; y < rh; ++y) {
            uint8_t* d = dst.At(0, y, n);
            const uint8_t* s = src.At(w - 1, y, n);
            for (int x = 0; x < rw; ++x, d += n, s -= n)
                std::memcpy(d, s, size_t(n));
        }
        return r;
    }
    // k = 1: R(X, Y) = P(Y, H - 1 - X); k = 3: R(X, Y) = P(W - 1 - Y, X).
    for (int ty = 0; ty < rh; ty += kTile) {
        const int yEnd = std::min(rh, ty + kTile);
        for (int tx = 0; tx < rw; tx += kTile) {
            const int xEnd = std::min(rw, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                uint8_t* d = dst.At(tx, y, n);
                for (int x = tx; x < xEnd; ++x, d += n) {
                    // For k = 1 the source's bottom left pixel lands at the top left, a clockwise
                    // turn; for k = 3 its top right pixel does.
                    const uint8_t* s = k == 1 ? src.At(y, h - 1 - x, n) : src.At(w - 1 - y, x, n);
                    std::memcpy(d, s, size_t(n));
                }
            }
        }
    }
    return r;
}
