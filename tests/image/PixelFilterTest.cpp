/*
 * Tests two pixel filters and FilterDib, which runs such a filter over a rectangle of a picture
 * and returns a new picture. The filters are checked against values worked out by hand. For
 * FilterDib whole pictures are compared as well, which shows that the source and the pixels
 * outside the rectangle stay as they were.
 */
#include "TestDibs.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GreyPixel, WeightedAverageTruncates) {
    // The weights are 1 for blue, 4 for green and 2 for red, over 7: pure green gives 1020 / 7 =
    // 145.
    const struct {
        uint32_t rgb, grey;
    } cases[] = {
        {0x5A3C1E, 64}, // red 90, green 60, blue 30: (30 + 240 + 180) / 7
        {0xFFFFFF, 255}, {0x00FF00, 145}, {0xFF0000, 72}, {0x0000FF, 36}, {0x000000, 0},
    };
    const int n = int(std::size(cases));
    DibPtr src(CreateDib(24, n, 1));
    for (int i = 0; i < n; ++i)
        SetPx(src.get(), i, 0, cases[i].rgb);
    DibPtr out(FilterDib(src.get(), nullptr, GreyPixel, 0));
    ASSERT_TRUE(out);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(Px(out.get(), i, 0), cases[i].grey * 0x010101u) << i;
}

TEST(BrightnessContrastPixel, BrightnessThenContrastEachClamped) {
    const struct {
        int brightness, contrast;
        uint8_t in, out;
    } cases[] = {
        {0, 50, 200, 236}, // 73 × 50 / 100 = 36.5, truncated
        {0, 50, 50, 12},   // −38.5 truncated toward zero to −38
        {0, 50, 127, 127},   {0, -100, 0, 127}, {0, -100, 255, 127}, {0, 100, 100, 73}, // 2v − 127
        {0, 100, 200, 255},  {0, 100, 50, 0},   {40, 0, 230, 255},   {40, 0, 10, 50},
        {-255, 100, 200, 0}, // 0 first, then −127 clamped
        {-20, 50, 100, 57},  // 80, then 80 − 23
    };
    for (const auto& c : cases) {
        uint8_t pixel[3] = {c.in, c.in, c.in};
        // No source picture is passed: this filter changes the pixel in place, from its own bytes
        // and the packed parameter.
        BrightnessContrastPixel(nullptr, 0, 0, pixel,
                                BrightnessContrastParam(c.brightness, c.contrast));
        for (uint8_t v : pixel)
            EXPECT_EQ(v, c.out) << c.brightness << "/" << c.contrast << " on " << int(c.in);
    }
}

TEST(BrightnessContrastPixel, ChannelsAreIndependent) {
    uint8_t pixel[3] = {80, 127, 200}; // blue, green, red
    // Contrast scales the distance from 127, which itself stays put: 80 moves down by half of 47,
    // truncated to 23, and ends at 57.
    BrightnessContrastPixel(nullptr, 0, 0, pixel, BrightnessContrastParam(0, 50));
    EXPECT_EQ(pixel[0], 57);
    EXPECT_EQ(pixel[1], 127);
    EXPECT_EQ(pixel[2], 236);
}

TEST(FilterDib, ZeroParameterGivesAnExactCopy) {
    DibPtr src(CoordinateDib(7, 5));
    DibPtr out(FilterDib(src.get(), nullptr, BrightnessContrastPixel, 0));
    ASSERT_TRUE(out);
    // Equal sizes are required first, so that memcmp stays within both blocks.
    ASSERT_EQ(DibBlockSize(out.get()), DibBlockSize(src.get()));
    EXPECT_EQ(std::memcmp(out.get(), src.get(), DibBlockSize(src.get())), 0);
}

// Grey reads the source at the (x, y) it is given, so a row walked in the wrong
// direction or a shifted column shows up as a wrong grey.
TEST(FilterDib, RectangleOnlyAndSourceUntouched) {
    DibPtr src(CoordinateDib(9, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            SetPx(src.get(), x, y, uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | (x * y));
    DibPtr before(CopyDib(src.get()));
    // Right and bottom are exclusive: columns 2 to 5 and rows 1 to 4 turn grey.
    const RECT rect{2, 1, 6, 5};
    DibPtr out(FilterDib(src.get(), &rect, GreyPixel, 0));
    ASSERT_TRUE(out);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint32_t s = Px(src.get(), x, y);
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            // Pixel (3, 2) holds red 60, green 60 and blue 6, so its grey is 366 / 7 = 52.
            const uint32_t g = ((s & 0xFF) + 4 * ((s >> 8) & 0xFF) + 2 * (s >> 16)) / 7;
            EXPECT_EQ(Px(out.get(), x, y), inside ? g * 0x010101u : s) << x << "," << y;
        }
    EXPECT_EQ(std::memcmp(src.get(), before.get(), DibBlockSize(src.get())), 0);
}

TEST(FilterDib, OddInputs) {
    DibPtr src(CoordinateDib(4, 3));
    // A rectangle past the picture is clipped, not written beyond the copy.
    const RECT past{2, 1, 40, 30};
    // Brightness 255 lifts every channel to 255, so the last pixel, (3, 2), turns white, while
    // column 1 lies left of the rectangle and keeps its colour.
    DibPtr clipped(
        FilterDib(src.get(), &past, BrightnessContrastPixel, BrightnessContrastParam(255, 0)));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(Px(clipped.get(), 3, 2), 0xFFFFFFu);
    EXPECT_EQ(Px(clipped.get(), 1, 2), Px(src.get(), 1, 2));
    // Left equals right here: an empty rectangle gives a plain copy, not a null result.
    const RECT empty{3, 1, 3, 2};
    DibPtr copy(FilterDib(src.get(), &empty, GreyPixel, 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::memcmp(copy.get(), src.get(), DibBlockSize(src.get())), 0);

    // An 8-bit picture and a null one are both refused with a null result.
    DibPtr eight(CreateDib(8, 4, 3));
    EXPECT_EQ(FilterDib(eight.get(), nullptr, GreyPixel, 0), nullptr);
    EXPECT_EQ(FilterDib(nullptr, nullptr, GreyPixel, 0), nullptr);
}
