/*
 * Checks how a selected part of a picture becomes an image of phone size: the selection is clipped
 * and fitted, mapped from window to picture pixels, resampled, and then reduced to the chosen
 * format's colours. The sources are synthetic, and several encode each pixel's position in its
 * colour, so comparing single pixels reveals which source pixel was copied. A `SourceLayout`
 * carries the picture, its window rectangle and the selection, while `Target` supplies size and
 * format. Images returned by the conversion are owned by the caller and are held in `DibPtr` here.
 */
#include "phone/PhoneConversion.h"
#include "../image/TestDibs.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"
#include "image/ReduceDibColors.h"
#include "image/ReduceDibWebSafe.h"
#include "image/ResampleDib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Column x in red (low byte) and blue (high byte), row y in green.
HDIB PositionDib(int w, int h) {
    // Columns can exceed one byte, so blue keeps the high part: x = 300 gives red 44 and blue 1.
    // Green has no such second byte, so rows 256 apart look alike.
    HDIB d = CreateDib(24, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d, x, y, uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t(x >> 8));
    return d;
}

// The default format 10 keeps 24-bit colour, so geometry tests can compare pixels without palette
// reduction altering them.
OutputSettings Target(int w, int h, int formatIndex = 10) {
    OutputSettings s;
    SelectFormat(s, formatIndex);
    s.targetWidth = w;
    s.targetHeight = h;
    return s;
}

// The sizes are compared first, so `memcmp` cannot run past the shorter block. The comparison
// covers the whole block, not just the visible pixels.
bool SameDib(HDIB a, HDIB b) {
    return DibBlockSize(a) == DibBlockSize(b) && std::memcmp(a, b, DibBlockSize(a)) == 0;
}

} // namespace

TEST(ConstrainSelection, ClipAndLockedAnchoring) {
    const RECT picture{10, 10, 410, 310};
    // With the lock on, the shorter side limits the result: a 200 x 100 drag at 96:130 keeps
    // height 100 and gets width 100 * 96 / 130 = 73. Dragging right to left anchors the other
    // edge: of the spare 127 columns the left edge moves 126, from 100 to 226, so the right edge
    // ends at 299 and not 300. The clipped case has 300 rows left, giving width 221 and right edge
    // 10 + 221 = 231.
    const struct {
        bool lock;
        int tw, th, x0, y0, x1, y1;
        RECT expected;
    } cases[] = {
        {true, 96, 130, 100, 100, 300, 200, {100, 100, 173, 200}},
        {true, 96, 130, 300, 200, 100, 100, {226, 100, 299, 200}}, // spare width 127 is odd
        {true, 130, 96, 100, 100, 200, 300, {100, 100, 200, 173}},
        {true, 130, 96, 200, 300, 100, 100, {100, 226, 200, 299}},
        {false, 96, 130, 300, 200, 100, 100, {100, 100, 300, 200}},
        {false, 96, 130, 0, 500, 500, 0, {10, 10, 410, 310}}, // clipped to the picture
        {true, 96, 130, 0, 0, 500, 500, {10, 10, 231, 310}},  // clipped, then fitted
        {false, 96, 130, 500, 500, 600, 600, {0, 0, 0, 0}},   // outside the picture
        {true, 96, 130, 200, 150, 200, 150, {0, 0, 0, 0}},    // a click
    };
    for (const auto& c : cases) {
        const RECT r = ConstrainSelection(picture, c.lock, c.tw, c.th, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(r, c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << ": "
                                 << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Corners may come in either order; the smaller coordinate of each axis becomes left or top.
    EXPECT_EQ(RectFromCorners(5, 9, 1, 2), (RECT{1, 2, 5, 9}));
}

TEST(MakePhoneImage, OutputSize) {
    DibPtr src(PositionDib(400, 300));
    // Without the lock the smaller of the two scale factors applies to both sides: 200 x 100 into
    // 96 x 130 uses 0.48 and gives 96 x 48. With the lock the target size is filled exactly. A 400
    // x 1 strip scales by 0.24, so its height drops to 0 and no image is made.
    const struct {
        int sw, sh, tw, th;
        bool lock;
        int w, h; // 0: no picture
    } cases[] = {
        {200, 100, 96, 130, false, 96, 48},
        {100, 200, 120, 160, false, 80, 160},
        {48, 35, 96, 70, false, 96, 70}, // equal factors: the width is recomputed
        {200, 100, 96, 130, true, 96, 130},
        {400, 1, 96, 130, false, 0, 0}, // the height would truncate to 0
        {0, 50, 96, 130, false, 0, 0},  // empty selection
        {0, 50, 96, 130, true, 0, 0},
    };
    for (const auto& c : cases) {
        SourceLayout layout;
        layout.source = src.get();
        layout.pictureRect = RECT{0, 0, 400, 300};
        layout.selection = RECT{0, 0, c.sw, c.sh};
        layout.ratioLock = c.lock;
        DibPtr out(MakePhoneImage(layout, Target(c.tw, c.th)));
        if (c.w == 0) {
            EXPECT_FALSE(out) << c.sw << "x" << c.sh;
            continue;
        }
        ASSERT_TRUE(out) << c.sw << "x" << c.sh;
        EXPECT_EQ(DibWidth(out.get()), c.w) << c.sw << "x" << c.sh;
        EXPECT_EQ(DibHeight(out.get()), c.h) << c.sw << "x" << c.sh;
        EXPECT_EQ(DibBitCount(out.get()), 24);
    }
    // A usable selection is not enough: without a source picture the result is null.
    SourceLayout none;
    none.selection = RECT{0, 0, 10, 10};
    EXPECT_EQ(MakePhoneImage(none, Target(96, 130)), nullptr);
}

// At scale 0.75 every window pixel is 4/3 of a picture pixel, so the
// selection (2, 1, 152, 151) maps to (2.67, 1.33, 202.67, 201.33): the
// nearest whole pixels are (3, 1, 203, 201), and an output of 200 × 200 then
// copies that rectangle pixel for pixel. Truncating instead would start one
// column early.
TEST(MakePhoneImage, SourceRectangleRoundsToNearest) {
    DibPtr src(PositionDib(400, 300));
    SourceLayout layout;
    layout.source = src.get();
    layout.pictureRect = RECT{0, 0, 300, 225};
    layout.displayScale = 0.75;
    layout.selection = RECT{2, 1, 152, 151};
    DibPtr out(MakePhoneImage(layout, Target(200, 200)));
    ASSERT_TRUE(out);
    ASSERT_EQ(DibWidth(out.get()), 200);
    ASSERT_EQ(DibHeight(out.get()), 200);
    // The three probes share the offset (3, 1). The last one inside the rectangle is (202, 200),
    // since right and bottom are exclusive, and the middle one would expose a drift in scale that
    // the corners might hide.
    EXPECT_EQ(Px(out.get(), 0, 0), Px(src.get(), 3, 1));
    EXPECT_EQ(Px(out.get(), 199, 199), Px(src.get(), 202, 200));
    EXPECT_EQ(Px(out.get(), 73, 120), Px(src.get(), 76, 121));
}

TEST(MakePhoneImage, SelectionOutsideOrPastThePicture) {
    DibPtr src(PositionDib(40, 30));
    SourceLayout layout;
    layout.source = src.get();
    layout.pictureRect = RECT{10, 10, 50, 40};
    // The selection starts at 60, beyond the picture's right edge 50 and bottom edge 40, so
    // nothing is left after clipping.
    layout.selection = RECT{60, 60, 90, 90};
    EXPECT_EQ(MakePhoneImage(layout, Target(20, 20)), nullptr);

    // A picture rectangle larger than the picture at this scale must not make
    // the resampling read past it.
    layout.pictureRect = RECT{0, 0, 80, 60};
    // The 80 x 60 selection has to shrink to the 40 x 30 pixels that exist. The output then
    // matches the source one to one, so its last pixel equals the source's last.
    layout.selection = RECT{0, 0, 80, 60};
    DibPtr out(MakePhoneImage(layout, Target(40, 30)));
    ASSERT_TRUE(out);
    EXPECT_EQ(Px(out.get(), 39, 29), Px(src.get(), 39, 29));
}

// Every format path gives what the steps give when run one by one.
TEST(MakePhoneImage, FormatPaths) {
    DibPtr src(CreateDib(24, 90, 70));
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            SetPx(src.get(), x, y,
                  uint32_t((x * 3 + y) & 255) << 16 | uint32_t((y * 5 + x * x / 40) & 255) << 8 |
                      uint32_t((x * y / 9) & 255));
    SourceLayout layout;
    layout.source = src.get();
    layout.pictureRect = RECT{0, 0, 90, 70};
    layout.selection = RECT{5, 4, 85, 64};
    const int w = 40, h = 30;

    // The picture rectangle has the source's own size, so the selection serves directly as source
    // coordinates. Its 80 x 60 pixels halve to exactly 40 x 30, so no side is shortened by the
    // proportional fit.
    auto resampled = [&] {
        HDIB d = CreateDib(24, w, h);
        ResampleDib(d, 0, 0, -1, -1, src.get(), 5, 4, 85, 64);
        return d;
    };
    const struct {
        int format;
        int bits;
        bool grey;
        // Counts up to 16 go through the 16-colour routine and give 4 bits, larger ones through
        // the 256-colour routine and give 8. Format 13 is a JPEG row: its image stays at 24 bits
        // here.
        int reduceTo; // 0 none, −1 web-safe
    } cases[] = {
        {0, 4, true, 16},   {1, 8, true, 256},  {2, 4, false, 8},   {3, 4, false, 12},
        {4, 4, false, 16},  {5, 8, false, 32},  {8, 8, false, 256}, {9, 8, false, -1},
        {10, 24, false, 0}, {13, 24, false, 0},
    };
    for (const auto& c : cases) {
        DibPtr out(MakePhoneImage(layout, Target(w, h, c.format)));
        ASSERT_TRUE(out) << c.format;
        EXPECT_EQ(DibBitCount(out.get()), c.bits) << c.format;

        DibPtr expected(resampled());
        // Grey comes before the reduction, so the palette is built from grey pixels. Each step
        // reads the old image before `reset` releases it, because the argument is evaluated first.
        if (c.grey) expected.reset(FilterDib(expected.get(), nullptr, GreyPixel, 0));
        if (c.reduceTo == -1)
            expected.reset(ReduceDibWebSafe(expected.get()));
        else if (c.reduceTo > 16)
            expected.reset(ReduceDibColors256(expected.get(), c.reduceTo));
        else if (c.reduceTo > 0)
            expected.reset(ReduceDibColors16(expected.get(), c.reduceTo));
        EXPECT_TRUE(SameDib(out.get(), expected.get())) << c.format;

        if (c.grey) {
            const RGBQUAD* table = DibColorTable(out.get());
            for (int i = 0; i < DibColorCount(out.get()); ++i)
                EXPECT_TRUE(table[i].rgbRed == table[i].rgbGreen &&
                            table[i].rgbGreen == table[i].rgbBlue)
                    << c.format << " entry " << i;
        }
    }
}

TEST(MakePhoneImage, DeeperSourceIsWidenedFirst) {
    DibPtr src(CreateDib(32, 8, 6));
    for (int r = 0; r < 6; ++r)
        for (int x = 0; x < 8; ++x) {
            // The pixels are written as raw bytes, four per pixel at this depth, and the fourth
            // keeps the value it had after creation.
            uint8_t* p = DibPixelPtr(src.get(), x, r);
            p[0] = uint8_t(x * 30), p[1] = uint8_t(r * 40), p[2] = 200;
        }
    SourceLayout layout;
    layout.source = src.get();
    layout.pictureRect = RECT{0, 0, 8, 6};
    layout.selection = RECT{0, 0, 8, 6};
    // Source and target are both 8 x 6, so scaling plays no part. Format 3 asks for 12 colours,
    // which forces the 32-bit pixels through the palette reduction.
    DibPtr out(MakePhoneImage(layout, Target(8, 6, 3)));
    ASSERT_TRUE(out);
    EXPECT_EQ(DibBitCount(out.get()), 4);
}
