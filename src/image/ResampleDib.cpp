#include "image/ResampleDib.h"

#include <cstring>
#include <utility>

int ResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr,
                int sb) {
    if (!dst || !src) return 0;
    if (dr == -1) dr = DibWidth(dst);
    if (db == -1) db = DibHeight(dst);
    if (sr == -1) sr = DibWidth(src);
    if (sb == -1) sb = DibHeight(src);
    if (dl > dr) std::swap(dl, dr);
    if (dt > db) std::swap(dt, db);

    const int bits = DibBitCount(dst);
    if (bits == DibBitCount(src) && bits <= 8)
        std::memcpy(DibColorTable(dst), DibColorTable(src), 4 * size_t(DibColorCount(src)));

    const int dw = dr - dl, dh = db - dt, sw = sr - sl, sh = sb - st;
    if (dw <= 0 || dh <= 0) return 1;
    const int stepX = int(double(sw) / dw * 65536.0);
    const int stepY = int(double(sh) / dh * 65536.0);
    const int n = bits / 8;

    const int srcH = DibHeight(src), dstH = DibHeight(dst);
    const int64_t srcStride = DibStride(DibWidth(src), DibBitCount(src));
    const int64_t dstStride = DibStride(DibWidth(dst), bits);
    uint8_t* const srcBits = DibBits(src);
    uint8_t* const dstBits = DibBits(dst);

    int accY = st * 65536;
    for (int y = dt; y < db; ++y, accY += stepY) {
        const uint8_t* srow = srcBits + int64_t(srcH - 1 - (accY >> 16)) * srcStride;
        uint8_t* d = dstBits + int64_t(dstH - 1 - y) * dstStride + int64_t(dl) * n;
        int accX = sl * 65536;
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
