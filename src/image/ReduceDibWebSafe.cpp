#include "image/ReduceDibWebSafe.h"

#include "image/DiffuseError.h"
#include "image/MedianCutQuantizer.h"

#include <cstring>
#include <mutex>

RGBQUAD kWebSafePalette[256];
uint8_t kWebSafeLookup[4096];

namespace {

void FillTables() {
    std::memset(kWebSafePalette, 0, sizeof kWebSafePalette);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                kWebSafePalette[36 * r + 6 * g + b] =
                    RGBQUAD{uint8_t(51 * b), uint8_t(51 * g), uint8_t(51 * r), 0};
    // Half-tones: blue outermost, then green, then red, leaving out the
    // combinations without a 128.
    static const uint8_t levels[3] = {0, 128, 255};
    int i = 216;
    for (uint8_t b : levels)
        for (uint8_t g : levels)
            for (uint8_t r : levels)
                if (r == 128 || g == 128 || b == 128) kWebSafePalette[i++] = RGBQUAD{b, g, r, 0};

    for (int cell = 0; cell < 4096; ++cell) {
        const int red = (cell >> 8) * 16, green = ((cell >> 4) & 15) * 16, blue = (cell & 15) * 16;
        int best = 0, bestDistance = 1 << 30;
        for (int j = 0; j < kWebSafeColorCount; ++j) {
            const RGBQUAD& c = kWebSafePalette[j];
            const int dr = red - c.rgbRed, dg = green - c.rgbGreen, db = blue - c.rgbBlue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) best = j, bestDistance = d;
        }
        kWebSafeLookup[cell] = uint8_t(best);
    }
}

} // namespace

void BuildWebSafeTables() {
    static std::once_flag built;
    std::call_once(built, FillTables);
}

HDIB ReduceDibWebSafe(HDIB dib) {
    BuildWebSafeTables();
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    HDIB out = CreateDib(8, w, h);
    if (!out) return nullptr;
    // 235 colours and two zero entries; the rest keep the new picture's
    // default colours, so the table stays 256 entries long.
    std::memcpy(DibColorTable(out), kWebSafePalette, 237 * sizeof(RGBQUAD));

    const RGBQUAD* table = DibColorTable(out);
    const int64_t stride = DibStride(w, 24), outStride = DibStride(w, 8);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibBits(dib) + y * stride;
        uint8_t* o = DibBits(out) + y * outStride;
        for (int x = 0; x < w; ++x, p += 3) {
            const uint8_t index = kWebSafeLookup[ColorCell(p[2], p[1], p[0])];
            o[x] = index;
            DiffuseError(p, reinterpret_cast<const uint8_t*>(&table[index]), x, y, w, h, stride);
        }
    }
    return out;
}
