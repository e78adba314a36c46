// The quantizer against a slow, plain model of the cut: no buckets, every
// pixel tested against every box, boxes tightened by a fresh scan. Random
// pictures with clustered colours make ties and uneven boxes common.
#include "TestDibs.h"
#include "image/MedianCutQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace {

struct ModelBox {
    int min[3], max[3]; // by byte offset: blue, green, red
    int count;
};

bool Inside(const ModelBox& b, const uint8_t* p) {
    for (int a = 0; a < 3; ++a)
        if (p[a] < b.min[a] || p[a] > b.max[a]) return false;
    return true;
}

ModelBox Tight(const std::vector<const uint8_t*>& px, const ModelBox& within) {
    // Starts inverted so that the first pixel found sets both ends. Only the bounds of `within`
    // are read, not its count.
    ModelBox t{{255, 255, 255}, {0, 0, 0}, 0};
    for (const uint8_t* p : px)
        if (Inside(within, p)) {
            ++t.count;
            for (int a = 0; a < 3; ++a)
                t.min[a] = std::min(t.min[a], int(p[a])), t.max[a] = std::max(t.max[a], int(p[a]));
        }
    return t;
}

// Palette (0xRRGGBB per box, in list order) of the cut into at most n boxes.
std::vector<uint32_t> ModelPalette(const std::vector<const uint8_t*>& px, int n) {
    std::vector<ModelBox> boxes{Tight(px, ModelBox{{0, 0, 0}, {255, 255, 255}, 0})};
    while (int(boxes.size()) < n) {
        size_t best = 0;
        int bestValue = -1;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const ModelBox& b = boxes[i];
            int longest = 0;
            for (int a = 0; a < 3; ++a)
                longest = std::max(longest, b.max[a] - b.min[a] + 1);
            // A box scores the bit width of its pixel count times its longest side: 100 pixels
            // with side 10 give 7 x 10 = 70 and lose to 20 pixels with side 20, 5 x 20 = 100. The
            // strict comparison lets the earlier box win a tie.
            const int value = int(std::bit_width(unsigned(b.count))) * longest;
            if (value > bestValue) best = i, bestValue = value;
        }
        const ModelBox b = boxes[best];
        const int er = b.max[2] - b.min[2], eg = b.max[1] - b.min[1], eb = b.max[0] - b.min[0];
        // Cutting ends once the best box is a single colour, even if a lower-scoring box could
        // still be split: 1000 equal pixels score 10, two pixels with side 2 only 4.
        if (std::max({er, eg, eb}) < 1) break;
        const int axis = er >= eg && er >= eb ? 2 : eg >= eb ? 1 : 0;
        auto countAt = [&](int v) {
            int c = 0;
            for (const uint8_t* p : px)
                c += Inside(b, p) && p[axis] == v;
            return c;
        };
        // m is the first value of the upper part, c the number of pixels below it. With 1, 1, 4
        // and 2 pixels at values 10 to 13, m goes 11, 12, 13 and the cut falls between 12 and 13.
        // As the box is tight and m stops at its max, neither part is empty.
        int m = b.min[axis] + 1, c = countAt(b.min[axis]);
        while (m < b.max[axis] && 2 * c < b.count)
            c += countAt(m++);
        ModelBox lower = b, upper = b;
        lower.max[axis] = m - 1;
        upper.min[axis] = m;
        // The last box fills the gap and both parts go to the end: splitting A in A, B, C gives C,
        // B, lower, upper. This order decides later ties and the order of the palette.
        boxes[best] = boxes.back();
        boxes.pop_back();
        boxes.push_back(Tight(px, lower));
        boxes.push_back(Tight(px, upper));
    }
    std::vector<uint32_t> palette;
    for (const ModelBox& b : boxes) {
        uint32_t rgb = 0;
        // The colour is the middle of the box, not the mean of its pixels, rounded up: 10 to 13
        // gives 12.
        for (int a = 2; a >= 0; --a)
            rgb = rgb << 8 | uint32_t(b.min[a] + (b.max[a] - b.min[a] + 1) / 2);
        palette.push_back(rgb);
    }
    return palette;
}

} // namespace

TEST(CMedianCutQuantizer, MatchesPlainModel) {
    // The fixed seed repeats the same pictures on each run, so a failing round can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        const int w = 5 + int(rng() % 40), h = 1 + int(rng() % 30);
        DibPtr d(CreateDib(24, w, h));
        // A few colour clusters of varying spread, some flat, some wide.
        uint32_t centres[5];
        int spread[5];
        for (int i = 0; i < 5; ++i)
            centres[i] = rng() & 0xFFFFFF, spread[i] = int(rng() % 5) * int(rng() % 20);
        std::vector<const uint8_t*> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = int(rng() % 5);
                uint8_t* p = DibPixelPtrTopDown(d.get(), x, y);
                for (int a = 0; a < 3; ++a) {
                    const int c = int(centres[k] >> (8 * a) & 255);
                    const int s =
                        spread[k] ? int(rng() % unsigned(2 * spread[k] + 1)) - spread[k] : 0;
                    p[a] = uint8_t(std::clamp(c + s, 0, 255));
                }
                px.push_back(p);
            }
        // A picture may have as few as 5 pixels, so the larger n also reach the early end of the
        // cut.
        for (int n : {1, 2, 5, 16, 37, 256}) {
            CMedianCutQuantizer q;
            ASSERT_TRUE(q.Build(DibBits(d.get()), w, h, n));
            std::vector<uint32_t> palette;
            for (int i = 0; i < q.BoxCount(); ++i) {
                const RGBQUAD c = q.PaletteColor(i);
                palette.push_back(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
            }
            ASSERT_EQ(palette, ModelPalette(px, n)) << "round " << round << ", n " << n;
            // Every pixel of a box maps to that box's index.
            for (const uint8_t* p : px) {
                // ColorBox holds extents, so min + extent is the first value outside, unlike the
                // inclusive max of ModelBox.
                const ColorBox& b = q.Box(q.MapPixel(p));
                ASSERT_TRUE(p[2] >= b.redMin && p[2] < b.redMin + b.redExtent &&
                            p[1] >= b.greenMin && p[1] < b.greenMin + b.greenExtent &&
                            p[0] >= b.blueMin && p[0] < b.blueMin + b.blueExtent)
                    << "round " << round << ", n " << n;
            }
        }
    }
}
