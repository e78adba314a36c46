/*
 * Computes each pixel from a vertical gradient, blends the blobs over it in array order, then adds
 * shading and grain. One seeded generator supplies the blobs first and the grain after, so
 * changing the order of draws changes the picture.
 */
#include "PhotoLikeDib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

HDIB MakePhotoLikeDib(unsigned seed) {
    HDIB d = CreateDib(24, kWidth, kHeight);
    if (!d) return nullptr;
    std::mt19937 rng(seed);
    struct Blob {
        double x, y, r;
        int red, green, blue;
    };
    Blob blobs[24];
    for (Blob& b : blobs) {
        // Braces evaluate left to right, which fixes the draw order; radii run from 150 to 849
        // pixels.
        b = Blob{double(rng() % kWidth), double(rng() % kHeight), 150.0 + rng() % 700,
                 int(rng() % 256),       int(rng() % 256),        int(rng() % 256)};
    }
    std::uniform_int_distribution<int> grain(-9, 9);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = DibPixelPtrTopDown(d, 0, y);
        const double t = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x, p += 3) {
            double r = 90 + 120 * t, g = 140 + 60 * t, b = 230 - 140 * t;
            const double shade = 20 * std::sin(x * 0.004 + y * 0.002) * std::cos(y * 0.006);
            for (const Blob& o : blobs) {
                const double dx = x - o.x, dy = y - o.y;
                const double d2 = (dx * dx + dy * dy) / (o.r * o.r);
                if (d2 >= 1) continue;
                // Fades smoothly to nothing at the rim: halfway out, d2 is 0.25 and the weight
                // 0.5625.
                const double a = (1 - d2) * (1 - d2);
                r += (o.red - r) * a, g += (o.green - g) * a, b += (o.blue - b) * a;
            }
            // Clamped before narrowing, since a sum outside 0 to 255 would wrap.
            p[0] = uint8_t(std::clamp(int(b + shade) + grain(rng), 0, 255));
            p[1] = uint8_t(std::clamp(int(g + shade) + grain(rng), 0, 255));
            p[2] = uint8_t(std::clamp(int(r + shade) + grain(rng), 0, 255));
        }
    }
    return d;
}
