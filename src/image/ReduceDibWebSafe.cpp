#include "image/ReduceDibWebSafe.h"

#include "image/DiffuseError.h"
#include "image/MedianCutQuantizer.h"

#include <cstring>

namespace {

constexpr std::array<RGBQUAD, 256> MakePalette() {
    std::array<RGBQUAD, 256> palette{};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette[size_t(36 * r + 6 * g + b)] =
                    RGBQUAD{uint8_t(51 * b), uint8_t(51 * g), uint8_t(51 * r), 0};
    // Half-tones: blue outermost, then green, then red, leaving out the
    // combinations without a 128.
    constexpr uint8_t levels[3] = {0, 128, 255};
    size_t i = 216;
    for (uint8_t b : levels)
        for (uint8_t g : levels)
            for (uint8_t r : levels)
                if (r == 128 || g == 128 || b == 128) palette[i++] = RGBQUAD{b, g, r, 0};
    return palette;
}

constexpr int Square(int v) {
    return v * v;
}

// The squared distance adds up over the channels, so the nearest cube colour
// is the nearest of the six levels in each channel; a cell corner (a multiple
// of 16) is never halfway between two levels (multiples of 51), so that
// colour is the only nearest one. A half-tone, coming later in the palette,
// replaces it only when strictly nearer.
std::array<uint8_t, kColorCells> MakeLookup(const std::array<RGBQUAD, 256>& palette) {
    int level[16] = {}; // nearest cube level of the channel value 16 v
    for (int v = 0; v < 16; ++v)
        for (int k = 1; k < 6; ++k)
            if (Square(16 * v - 51 * k) < Square(16 * v - 51 * level[v])) level[v] = k;

    std::array<uint8_t, kColorCells> lookup{};
    for (int cell = 0; cell < kColorCells; ++cell) {
        const int r = cell >> 8, g = (cell >> 4) & 15, b = cell & 15;
        const int red = 16 * r, green = 16 * g, blue = 16 * b;
        int best = 36 * level[r] + 6 * level[g] + level[b];
        int bestDistance = Square(red - 51 * level[r]) + Square(green - 51 * level[g]) +
                           Square(blue - 51 * level[b]);
        for (int j = 216; j < kWebSafeColorCount; ++j) {
            const RGBQUAD& c = palette[size_t(j)];
            const int d =
                Square(red - c.rgbRed) + Square(green - c.rgbGreen) + Square(blue - c.rgbBlue);
            if (d < bestDistance) best = j, bestDistance = d;
        }
        lookup[size_t(cell)] = uint8_t(best);
    }
    return lookup;
}

} // namespace

constexpr std::array<RGBQUAD, 256> kWebSafePalette = MakePalette();
// Worked out when first asked for (too much work for every compiler to do at
// compile time, and a cost every start-up would pay before main); the
// language makes that safe when threads ask at once.
const std::array<uint8_t, kColorCells>& WebSafeLookup() {
    static const std::array<uint8_t, kColorCells> lookup = MakeLookup(kWebSafePalette);
    return lookup;
}

HDIB ReduceDibWebSafe(HDIB dib) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    HDIB out = CreateDib(8, w, h);
    if (!out) return nullptr;
    // 235 colours and two zero entries; the rest keep the new picture's
    // default colours, so the table stays 256 entries long.
    std::memcpy(DibColorTable(out), kWebSafePalette.data(), 237 * sizeof(RGBQUAD));

    const RGBQUAD* table = DibColorTable(out);
    const std::array<uint8_t, kColorCells>& lookup = WebSafeLookup();
    const int64_t stride = DibStride(w, 24), outStride = DibStride(w, 8);
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibBits(dib) + y * stride;
        uint8_t* o = DibBits(out) + y * outStride;
        for (int x = 0; x < w; ++x, p += 3) {
            const uint8_t index = lookup[ColorCell(p[2], p[1], p[0])];
            o[x] = index;
            DiffuseError(p, reinterpret_cast<const uint8_t*>(&table[index]), x, y, w, h, stride);
        }
    }
    return out;
}
