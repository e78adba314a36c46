#include "image/ResampleDib.h"

#include <cstring>
#include <utility>

namespace {

// The 16.16 position of the last of `count` samples taken `step` apart from
// `first`, as a pixel index. Accumulating by addition gives exactly this.
int64_t LastSample(int64_t first, int64_t step, int64_t count) {
    return (first * 65536 + (count - 1) * step) >> 16;
}

bool SamplesInside(int64_t first, int64_t step, int64_t count, int64_t size) {
    const int64_t last = LastSample(first, step, count);
    return first >= 0 && first < size && last >= 0 && last < size;
}

} // namespace

void ResolveResampleRects(HDIB dst, int& dl, int& dt, int& dr, int& db, HDIB src, int& sr,
                          int& sb) {
    if (dr == -1) dr = DibWidth(dst);
    if (db == -1) db = DibHeight(dst);
    if (sr == -1) sr = DibWidth(src);
    if (sb == -1) sb = DibHeight(src);
    if (dl > dr) std::swap(dl, dr);
    if (dt > db) std::swap(dt, db);
}

int ResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr,
                int sb) {
    if (!dst || !src) return 0;
    ResolveResampleRects(dst, dl, dt, dr, db, src, sr, sb);

    const int bits = DibBitCount(dst);
    if (bits == DibBitCount(src) && bits <= 8)
        std::memcpy(DibColorTable(dst), DibColorTable(src), 4 * size_t(DibColorCount(src)));

    // 64 bits throughout: a side of 32768 pixels or more overflows 16.16 in 32
    // bits, and the step of a long side onto a short one does too. Below that
    // the results are the same as with 32-bit arithmetic.
    const int64_t dw = int64_t(dr) - dl, dh = int64_t(db) - dt;
    const int64_t sw = int64_t(sr) - sl, sh = int64_t(sb) - st;
    if (dw <= 0 || dh <= 0) return 1;
    const int64_t stepX = int64_t(double(sw) / double(dw) * 65536.0);
    const int64_t stepY = int64_t(double(sh) / double(dh) * 65536.0);

    // A rectangle that would write outside the destination or sample outside
    // the source is refused before anything is written.
    if (dl < 0 || dt < 0 || dr > DibWidth(dst) || db > DibHeight(dst) ||
        !SamplesInside(sl, stepX, dw, DibWidth(src)) ||
        !SamplesInside(st, stepY, dh, DibHeight(src)))
        return 0;

    const int n = bits / 8;
    const int srcH = DibHeight(src), dstH = DibHeight(dst);
    const int64_t srcStride = DibStride(DibWidth(src), DibBitCount(src));
    const int64_t dstStride = DibStride(DibWidth(dst), bits);
    uint8_t* const srcBits = DibBits(src);
    uint8_t* const dstBits = DibBits(dst);

    int64_t accY = int64_t(st) * 65536;
    for (int y = dt; y < db; ++y, accY += stepY) {
        const uint8_t* srow = srcBits + (srcH - 1 - (accY >> 16)) * srcStride;
        uint8_t* d = dstBits + int64_t(dstH - 1 - y) * dstStride + int64_t(dl) * n;
        int64_t accX = int64_t(sl) * 65536;
        if (n == 3) {
            for (int x = dl; x < dr; ++x, accX += stepX, d += 3) {
                const uint8_t* s = srow + (accX >> 16) * 3;
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        } else {
            for (int x = dl; x < dr; ++x, accX += stepX, d += n)
                std::memcpy(d, srow + (accX >> 16) * n, size_t(n));
        }
    }
    return 1;
}
