/*
 * Checks the way from 24-bit pictures to palette pictures with values worked out by hand: first
 * the median cut with its palette and tree, then the spreading of one pixel's error to its
 * neighbours, then the reductions that yield 4-bit and 8-bit pictures. Diffused values may be
 * written into the source picture, so tests that use a picture again work on copies. Colours are
 * written 0xRRGGBB here, while pixel bytes in memory run blue, green, red.
 */
#include "TestDibs.h"
#include "image/DiffuseError.h"
#include "image/MedianCutQuantizer.h"
#include "image/ReduceDibColors.h"
#include "image/ReduceDibWebSafe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A one-row picture of the given 0xRRGGBB colours.
HDIB RowDib(const std::vector<uint32_t>& colours) {
    // The caller owns the result and wraps it in a DibPtr. With a single row, memory order and
    // picture order are the same.
    HDIB d = CreateDib(24, int(colours.size()), 1);
    for (size_t i = 0; i < colours.size(); ++i)
        SetPx(d, int(i), 0, colours[i]);
    return d;
}

// Takes the vector by value so that calls nest: the inner call gives ten reds, the outer one adds
// ten blues.
std::vector<uint32_t> Repeat(std::vector<uint32_t> v, uint32_t colour, int n) {
    v.insert(v.end(), size_t(n), colour);
    return v;
}

uint32_t Rgb(const RGBQUAD& q) {
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

} // namespace

// Each case pins one rule of the cut: the red-over-others axis tie, the split
// loop and its upper bound, the stop when the best box is one colour, the
// lowest position on equal priority, and the palette as the box centre.
TEST(CMedianCutQuantizer, PaletteFollowsTheCut) {
    // Centres round halves up: red 10..13 gives 12, green 0..50 gives 25 and blue 0..7 gives 4,
    // hence 0x0C1904. In the tie case 0/2 and FD/FF are equally wide; the low pair is cut and the
    // high one stays whole with centre FE. In the first case 16 colours are wanted, but two
    // distinct ones give two boxes.
    const struct {
        const char* name;
        std::vector<uint32_t> pixels;
        int n;
        std::vector<uint32_t> palette;
    } cases[] = {
        {"red and blue", Repeat(Repeat({}, 0xFF0000, 10), 0x0000FF, 10), 16, {0x0000FF, 0xFF0000}},
        {"best box single colour",
         Repeat({0x0A0000, 0x0C0000}, 0x000000, 1000),
         16,
         {0x000000, 0x0B0000}},
        {"equal priority, first wins",
         {0, 0, 0x020000, 0x020000, 0xFD0000, 0xFD0000, 0xFF0000, 0xFF0000},
         3,
         {0xFE0000, 0x000000, 0x020000}},
        {"split value stops below the maximum",
         Repeat({0x000000}, 0xFF0000, 5),
         2,
         {0x000000, 0xFF0000}},
        {"one colour wanted: centre of all", {0x0A0000, 0x0D3207}, 1, {0x0C1904}},
    };
    for (const auto& c : cases) {
        DibPtr d(RowDib(c.pixels));
        CMedianCutQuantizer q;
        ASSERT_TRUE(q.Build(DibBits(d.get()), DibWidth(d.get()), 1, c.n)) << c.name;
        std::vector<uint32_t> palette;
        for (int i = 0; i < q.BoxCount(); ++i)
            palette.push_back(Rgb(q.PaletteColor(i)));
        // Comparing whole vectors checks the number of boxes and their order along with the
        // colours.
        EXPECT_EQ(palette, c.palette) << c.name;
    }
}

TEST(CMedianCutQuantizer, RedBlueTreeIsOneRedSplit) {
    DibPtr d(RowDib(Repeat(Repeat({}, 0xFF0000, 10), 0x0000FF, 10)));
    CMedianCutQuantizer q;
    ASSERT_TRUE(q.Build(DibBits(d.get()), 20, 1, 16));
    const ColorTreeNode* root = q.Root();
    EXPECT_EQ(root->axis, kAxisRed);
    EXPECT_EQ(root->threshold, 1);
    // The lower side holds the pixels with little red, so blue is entry 0 and red entry 1.
    EXPECT_EQ(root->lower->index, 0);
    EXPECT_EQ(root->upper->index, 1);
    // Colours outside every box still reach a leaf.
    const uint8_t purple[3] = {200, 0, 90};
    // The bytes are blue 200, green 0, red 90. Blue would be the nearer palette colour, but the
    // tree looks at red alone, and 90 lies above the threshold 1.
    EXPECT_EQ(q.MapPixel(purple), 1);
}

TEST(CMedianCutQuantizer, GreyPictureCutsOnRedIntoGreys) {
    std::vector<uint32_t> ramp;
    // 0 to 255 in steps of 3 gives 86 greys, more than the 40 wanted, so the cut can reach its
    // full count.
    for (int v = 0; v < 256; v += 3)
        ramp.push_back(uint32_t(v) * 0x010101u);
    DibPtr d(RowDib(ramp));
    CMedianCutQuantizer q;
    ASSERT_TRUE(q.Build(DibBits(d.get()), DibWidth(d.get()), 1, 40));
    EXPECT_EQ(q.BoxCount(), 40);
    for (int i = 0; i < q.BoxCount(); ++i) {
        const RGBQUAD c = q.PaletteColor(i);
        // The three channels have equal ranges in every box, so each centre must be grey too.
        EXPECT_TRUE(c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue) << i;
    }
    std::vector<const ColorTreeNode*> nodes{q.Root()};
    // Walks the tree with a stack of plain pointers, which stay valid while q lives. An axis of −1
    // marks a leaf, which has no children to visit.
    while (!nodes.empty()) {
        const ColorTreeNode* n = nodes.back();
        nodes.pop_back();
        if (n->axis == -1) continue;
        EXPECT_EQ(n->axis, kAxisRed);
        nodes.push_back(n->lower.get());
        nodes.push_back(n->upper.get());
    }
}

TEST(DiffuseError, SharesAndNeighbourConditions) {
    // Width 3, two memory rows; p at column x of row 0 unless said otherwise.
    const struct {
        int w, h, x, row, error;
        int right, next, nextRight, nextLeft; // expected change, 0 when untouched
    } cases[] = {
        {3, 2, 1, 0, 100, 31, 31, 18, 18},  {3, 2, 1, 0, -1, -1, -1, -1, -1},
        {1, 2, 0, 0, 100, 0, 31, 0, 0},     // one pixel wide: only the next row
        {3, 2, 1, 1, 100, 31, 0, 0, 0},     // last memory row: only to the right
        {3, 2, 2, 0, 100, 0, 31, 0, 18},    // last column
        {3, 2, 0, 0, -40, -13, -13, -8, 0}, // first column; −200 >> 4 = −13
    };
    for (const auto& c : cases) {
        const int64_t stride = 12;
        // One row more than the picture has, so a wrong write below the last row lands in the
        // buffer and is seen. Starting at 128 keeps these changes clear of the clamp.
        std::vector<uint8_t> buf(size_t(stride * 3), 128);
        uint8_t* p = buf.data() + c.row * stride + 3 * c.x;
        // The error is pixel minus palette colour, so 128 − error makes it exactly c.error.
        const uint8_t colour[3] = {uint8_t(128 - c.error), uint8_t(128 - c.error),
                                   uint8_t(128 - c.error)};
        DiffuseError(p, colour, c.x, c.row, c.w, c.h, stride);
        // Change of the blue byte at an offset from p; the three channels get the same error here.
        auto at = [&](int dx, int drow) {
            return int(buf[size_t(c.row + drow) * stride + 3 * (c.x + dx)]) - 128;
        };
        const std::string where = std::to_string(c.x) + "/" + std::to_string(c.row);
        EXPECT_EQ(at(0, 0), 0) << where;
        EXPECT_EQ(at(1, 0), c.right) << where; // column 3 is row padding, never written
        EXPECT_EQ(at(0, 1), c.next) << where;
        EXPECT_EQ(at(1, 1), c.nextRight) << where;
        // Column 0 has no left neighbour, and the offset would point before its row.
        if (c.x > 0) {
            EXPECT_EQ(at(-1, 1), c.nextLeft) << where;
            // The pixel to the left is already done, so it must get nothing back.
            EXPECT_EQ(at(-1, 0), 0) << where;
        }
    }
}

TEST(DiffuseError, ClampsAsItStores) {
    uint8_t buf[6] = {128, 10, 128, 0, 50, 250};
    const uint8_t colour[3] = {100, 200, 28}; // errors +28 (blue), −190 (green), +100
    // With height 1 there is no next row, so two pixels of buffer are enough although the stride
    // is 8.
    DiffuseError(buf, colour, 0, 0, 2, 1, 8);
    // 28 * 5 >> 4 = 8, added to 0.
    EXPECT_EQ(buf[3], 8);
    EXPECT_EQ(buf[4], 0);   // 50 − 60, clamped
    EXPECT_EQ(buf[5], 255); // 250 + 31, clamped
    uint8_t px[3];
    // Arguments come as red, green, blue but are stored blue first.
    StoreClampedPixel(px, 300, -5, 7);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[0], 7);
}

// Red/blue on a 5 × 4 picture: two colours, and odd rows end with a lone
// pixel in the high nibble.
TEST(ReduceDibColors16, PaletteAndNibblePacking) {
    DibPtr src(CreateDib(24, 5, 4));
    // 7 and 20 share no factor, so i * 7 % 20 takes each value 0..19 once: ten reds and ten blues,
    // scattered.
    for (int i = 0; i < 20; ++i)
        SetPx(src.get(), i % 5, i / 5, (i * 7) % 20 < 10 ? 0xFF0000 : 0x0000FF);
    // The expected indices are read from this copy, so they hold even if the reduction writes into
    // src.
    DibPtr before(CopyDib(src.get()));
    DibPtr out(ReduceDibColors16(src.get(), 16));
    ASSERT_TRUE(out);
    EXPECT_EQ(DibBitCount(out.get()), 4);
    // Sixteen colours were allowed, but the table counts the two that exist.
    EXPECT_EQ(DibHeader(out.get())->biClrUsed, 2u);
    EXPECT_EQ(Rgb(DibColorTable(out.get())[0]), 0x0000FFu);
    EXPECT_EQ(Rgb(DibColorTable(out.get())[1]), 0xFF0000u);
    for (int y = 0; y < 4; ++y) {
        const uint8_t* row = DibPixelPtrTopDown(out.get(), 0, y);
        auto index = [&](int x) { return Px(before.get(), x, y) == 0xFF0000 ? 1 : 0; };
        // The left pixel of a pair takes the high nibble.
        EXPECT_EQ(row[0], index(0) << 4 | index(1)) << y;
        EXPECT_EQ(row[1], index(2) << 4 | index(3)) << y;
        EXPECT_EQ(row[2], index(4) << 4) << y;
    }
}

// A 1 × 3 column, bottom to top red 200, 95, 255 (green, blue 0), into two
// colours: boxes 95..200 (centre 148) and 255. Memory order goes bottom up,
// so the bottom pixel's +52 lifts the middle one to 111, whose −37 lowers the
// top one to 243; the given picture keeps those diffused values.
TEST(ReduceDibColors256, DiffusesUpwardThroughTheGivenPicture) {
    DibPtr src(CreateDib(24, 1, 3));
    // SetPx counts rows from the top, so y = 2 is the bottom row, the first in memory.
    SetPx(src.get(), 0, 2, 0xC80000);
    SetPx(src.get(), 0, 1, 0x5F0000);
    SetPx(src.get(), 0, 0, 0xFF0000);
    DibPtr out(ReduceDibColors256(src.get(), 2));
    ASSERT_TRUE(out);
    EXPECT_EQ(DibBitCount(out.get()), 8);
    EXPECT_EQ(DibHeader(out.get())->biClrUsed, 2u);
    EXPECT_EQ(Rgb(DibColorTable(out.get())[0]), 0x940000u);
    EXPECT_EQ(Rgb(DibColorTable(out.get())[1]), 0xFF0000u);
    EXPECT_EQ(Px(src.get(), 0, 2), 0xC80000u);
    // 200 − 148 = 52 and 52 * 5 >> 4 = 16, so 95 becomes 111. Then 111 − 148 = −37 and −185 >> 4 =
    // −12, so 255 becomes 243.
    EXPECT_EQ(Px(src.get(), 0, 1), 0x6F0000u);
    EXPECT_EQ(Px(src.get(), 0, 0), 0xF30000u);
    EXPECT_EQ(*DibPixelPtrTopDown(out.get(), 0, 2), 0);
    EXPECT_EQ(*DibPixelPtrTopDown(out.get(), 0, 1), 0);
    EXPECT_EQ(*DibPixelPtrTopDown(out.get(), 0, 0), 1);
}

TEST(ReduceDibColors256, CountLimitsAndRefusals) {
    DibPtr src(CreateDib(24, 40, 40));
    // Red follows x and green follows y, so all 1600 colours differ and the requested count is the
    // limit, not the picture.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            SetPx(src.get(), x, y, uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8 | ((x + y) * 3));
    const struct {
        int n;
        // Counts above 256 and the negative one both end as 256.
        uint32_t used;
    } cases[] = {{37, 37}, {256, 256}, {1000, 256}, {-1, 256}};
    for (const auto& c : cases) {
        // A new copy for each count, because the reduction leaves diffused values in the picture
        // it is given.
        DibPtr work(CopyDib(src.get()));
        DibPtr out(ReduceDibColors256(work.get(), c.n));
        ASSERT_TRUE(out);
        EXPECT_EQ(DibHeader(out.get())->biClrUsed, c.used) << c.n;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_LT(*DibPixelPtrTopDown(out.get(), x, y), c.used);
    }
    DibPtr work(CopyDib(src.get()));
    // The 4-bit reduction caps the request at 16 in the same way.
    DibPtr sixteen(ReduceDibColors16(work.get(), 99));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(DibHeader(sixteen.get())->biClrUsed, 16u);

    DibPtr eight(CreateDib(8, 4, 4));
    EXPECT_EQ(ReduceDibColors256(eight.get(), 16), nullptr);
    EXPECT_EQ(ReduceDibColors16(nullptr, 16), nullptr);
    EXPECT_EQ(ReduceDibWebSafe(eight.get()), nullptr);
}

TEST(WebSafe, TablesAndExampleColours) {
    EXPECT_EQ(Rgb(kWebSafePalette[0]), 0x000000u);
    // The first 216 entries are a cube with steps of 0x33 at 36 * r + 6 * g + b: r = 5, g = 2, b =
    // 1 gives FF6633.
    EXPECT_EQ(Rgb(kWebSafePalette[36 * 5 + 6 * 2 + 1]), 0xFF6633u);
    EXPECT_EQ(Rgb(kWebSafePalette[216]), 0x800000u);
    EXPECT_EQ(Rgb(kWebSafePalette[219]), 0xFF8000u);
    EXPECT_EQ(Rgb(kWebSafePalette[225]), 0x808080u);
    EXPECT_EQ(Rgb(kWebSafePalette[234]), 0x80FFFFu);
    for (int i = 235; i < 256; ++i)
        EXPECT_EQ(Rgb(kWebSafePalette[i]), 0u) << i;
    const struct {
        int r, g, b, index;
    } cells[] = {
        {3, 3, 3, 43},  // 48 is nearest to 51
        {6, 6, 6, 86},  // 96: 102 beats 128
        {8, 0, 0, 216}, // 128 exactly
        {15, 15, 15, 215}, {8, 8, 8, 225},
    };
    // The lookup has 4 bits per channel, and a cell stands for 16 times its number: 3 means 48,
    // nearest to 51, so the index is 36 + 6 + 1 = 43.
    for (const auto& c : cells)
        EXPECT_EQ(WebSafeLookup()[c.r * 256 + c.g * 16 + c.b], c.index) << c.r << c.g << c.b;
}

TEST(ReduceDibWebSafe, IndicesAndColourTable) {
    DibPtr src(RowDib({0xFFFFFF, 0x000000, 0x808080}));
    DibPtr out(ReduceDibWebSafe(src.get()));
    ASSERT_TRUE(out);
    EXPECT_EQ(DibBitCount(out.get()), 8);
    EXPECT_EQ(DibHeader(out.get())->biClrUsed, 256u);
    // White maps exactly; black gets nothing from white's zero error; grey
    // gets nothing from black either.
    EXPECT_EQ(DibBits(out.get())[0], 215);
    EXPECT_EQ(DibBits(out.get())[1], 0);
    EXPECT_EQ(DibBits(out.get())[2], 225);
    const RGBQUAD* table = DibColorTable(out.get());
    EXPECT_EQ(Rgb(table[225]), 0x808080u);
    EXPECT_EQ(Rgb(table[235]), 0u);
    EXPECT_EQ(Rgb(table[236]), 0u);
    // The tail holds the default colours, repeating every 16: entry 237 is default colour 13.
    for (int i = 237; i < 256; ++i)
        EXPECT_EQ(Rgb(table[i]), Rgb(kDefaultDibColors[i % 16])) << i;

    DibPtr ramp(CreateDib(24, 64, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            SetPx(ramp.get(), x, y,
                  uint32_t(x * 4) << 16 | uint32_t(y * 8) << 8 | uint32_t(255 - x * 2));
    DibPtr many(ReduceDibWebSafe(ramp.get()));
    ASSERT_TRUE(many);
    // Entries from 235 on are filler, so no pixel may use them, whatever error is carried into it.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_LT(*DibPixelPtrTopDown(many.get(), x, y), 235);
}
