#include "image/ResampleDib.h"
#include "image/SmoothResampleDib.h"

#include "TestDibs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Every pixel blue, green, red from `rgb` and, at 32 bits, a fourth byte that
// differs with the red one.
DibPtr Filled(int w, int h, uint32_t rgb, int bits = 24) {
    DibPtr d(CreateDib(bits, w, h));
    const uint8_t px[4] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16),
                           uint8_t((rgb >> 16) ^ 0x5A)};
    for (int y = 0; y < h; ++y) {
        uint8_t* p = DibPixelPtrTopDown(d.get(), 0, y);
        for (int x = 0; x < w; ++x, p += bits / 8)
            std::memcpy(p, px, size_t(bits / 8));
    }
    return d;
}

// Every channel at a different level, so a channel mixed into another shows.
constexpr uint32_t kLevels[] = {0x000000, 0xFFFFFF, 0x01FE7F, 0x80817E};

TEST(SmoothResampleDib, ConstantPictureStaysConstant) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        {4000, 3000, 120, 160}, // the camera photo into a phone screen
        {7, 5, 3, 2},           // odd sizes, fractional footprints
        {5, 7, 5, 7},           // same size
        {3, 2, 7, 5},           // enlarged both ways
        {9, 2, 4, 9},           // one axis shrinks, the other grows
        {1, 1, 20, 20},         // a single pixel everywhere
        {1, 31, 1, 3},          // one-pixel column
        {31, 1, 3, 1},          // one-pixel row
        {1, 3, 17, 1},          // column into row
        {2, 2, 1, 1},
    };
    for (int bits : {24, 32}) {
        for (const Case& c : cases) {
            for (uint32_t level : kLevels) {
                DibPtr src = Filled(c.sw, c.sh, level, bits);
                DibPtr dst = Filled(c.dw, c.dh, 0x123456, bits);
                DibPtr want = Filled(c.dw, c.dh, level, bits);
                ASSERT_EQ(SmoothResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, 0, -1, -1), 1);
                int wrong = 0;
                for (int y = 0; y < c.dh; ++y)
                    wrong += std::memcmp(DibPixelPtrTopDown(dst.get(), 0, y),
                                         DibPixelPtrTopDown(want.get(), 0, y),
                                         size_t(c.dw * bits / 8)) != 0;
                EXPECT_EQ(wrong, 0) << bits << " bits, " << c.sw << "x" << c.sh << " -> " << c.dw
                                    << "x" << c.dh << " level " << std::hex << level;
            }
        }
    }
}

// One-pixel columns, black and white in turn, from a window of the picture:
// each output pixel is the white share of its exact footprint, edge columns
// counted by the part that falls inside.
TEST(SmoothResampleDib, StripesGiveTheMeanOfTheFootprint) {
    DibPtr src(CreateDib(24, 23, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 23; ++x)
            SetPx(src.get(), x, y, x % 2 ? 0xFFFFFF : 0x000000);
    struct Case {
        int sl, sr, dw;
    } cases[] = {{0, 10, 3}, {1, 23, 6}, {3, 20, 4}, {0, 23, 23}, {2, 9, 2}};
    for (const Case& c : cases) {
        DibPtr dst(CreateDib(24, c.dw, 1));
        SmoothResampleDib(dst.get(), 0, 0, -1, -1, src.get(), c.sl, 1, c.sr, 3);
        const double step = double(c.sr - c.sl) / c.dw;
        for (int x = 0; x < c.dw; ++x) {
            const double lo = c.sl + x * step, hi = lo + step;
            double white = 0;
            for (int col = int(lo); col < hi; ++col)
                if (col % 2) white += std::min<double>(hi, col + 1) - std::max<double>(lo, col);
            const double mean = 255 * white / step;
            const uint32_t got = Px(dst.get(), x, 0);
            EXPECT_NEAR(double(got & 0xFF), mean, 0.51) << c.sl << ".." << c.sr << " x " << x;
            EXPECT_EQ(got, (got & 0xFF) * 0x010101u); // grey stays grey
        }
    }
}

// A ramp enlarged both ways: red climbs along x, green along y. Each output
// pixel's centre, mapped back, falls a quarter (x 2) or a tenth (x 2.5) of a
// pixel off the source centres, and the value is the mix there; outside the
// outer centres the edge pixel is held.
TEST(SmoothResampleDib, EnlargedRampMixesTheTwoNearestPixelCentres) {
    const uint8_t red[4] = {0, 80, 160, 240};
    const uint8_t green[2] = {0, 255};
    DibPtr src(CreateDib(24, 4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            SetPx(src.get(), x, y, uint32_t(red[x]) << 16 | uint32_t(green[y]) << 8 | 0x33);
    // Output x from source x - 0.25 + x / 2; output y from source y - 0.3 + 0.4 y.
    const uint32_t wantRed[8] = {0, 20, 60, 100, 140, 180, 220, 240};
    const uint32_t wantGreen[5] = {0, 25, 128, 230, 255}; // 25.5, 127.5, 229.5 before rounding
    DibPtr dst(CreateDib(24, 8, 5));
    ASSERT_EQ(SmoothResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, 0, -1, -1), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Px(dst.get(), x, y), wantRed[x] << 16 | wantGreen[y] << 8 | 0x33)
                << x << "," << y;
}

TEST(SmoothResampleDib, DestinationRectangleAsResampleDibTakesIt) {
    // Reversed corners are put in order, the rest of the picture is untouched.
    DibPtr src = Filled(6, 6, 0x4080C0);
    DibPtr dst = Filled(5, 4, 0x010203);
    ASSERT_EQ(SmoothResampleDib(dst.get(), 4, 3, 1, 1, src.get(), 0, 0, -1, -1), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Px(dst.get(), x, y),
                      x >= 1 && x < 4 && y >= 1 && y < 3 ? 0x4080C0u : 0x010203u)
                << x << "," << y;
    EXPECT_EQ(SmoothResampleDib(nullptr, 0, 0, -1, -1, src.get(), 0, 0, -1, -1), 0);
}

} // namespace
