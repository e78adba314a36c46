#include "TestDibs.h"
#include "image/FitRectToAspect.h"
#include "image/ResampleDib.h"
#include "image/RotateDib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ResampleDib, SixteenSixteenSteps) {
    struct {
        int sw, dw;
        std::vector<int> columns;
    } cases[] = {
        {3, 2, {0, 1}},    // step 98304
        {2, 3, {0, 0, 1}}, // step 43690, truncated
        {4, 4, {0, 1, 2, 3}},
        {7, 3, {0, 2, 4}},
    };
    for (auto& c : cases) {
        DibPtr src(CoordinateDib(c.sw, 1));
        DibPtr dst(CreateDib(24, c.dw, 1));
        ASSERT_EQ(ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, 0, -1, -1), 1);
        for (int x = 0; x < c.dw; ++x)
            EXPECT_EQ(Px(dst.get(), x, 0) >> 16, uint32_t(c.columns[x])) << c.sw << "->" << c.dw;
    }
}

TEST(ResampleDib, CropRectangle) {
    DibPtr src(CoordinateDib(220, 130));
    DibPtr dst(CreateDib(24, 100, 50));
    ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 10, 20, 210, 120);
    EXPECT_EQ(Px(dst.get(), 0, 0), 10u << 16 | 20u << 8);
    EXPECT_EQ(Px(dst.get(), 99, 49), 208u << 16 | 118u << 8);
    EXPECT_EQ(Px(dst.get(), 50, 25), 110u << 16 | 70u << 8);
}

TEST(ResampleDib, ReversedDestinationAndUntouchedRest) {
    DibPtr src(CoordinateDib(4, 4));
    DibPtr dst(CreateDib(24, 60, 50));
    SetPx(dst.get(), 55, 45, 0xABCDEF);
    ResampleDib(dst.get(), 50, 40, 10, 0, src.get(), 0, 0, 4, 4);
    EXPECT_EQ(Px(dst.get(), 10, 0), 0u);
    EXPECT_EQ(Px(dst.get(), 49, 39), 3u << 16 | 3u << 8);
    EXPECT_EQ(Px(dst.get(), 55, 45), 0xABCDEFu);
    EXPECT_EQ(ResampleDib(nullptr, 0, 0, -1, -1, src.get(), 0, 0, -1, -1), 0);
}

TEST(ResampleDib, EqualPaletteDepthsCopyTheTable) {
    DibPtr src(CreateDib(8, 2, 2));
    DibColorTable(src.get())[5] = RGBQUAD{1, 2, 3, 0};
    DibBits(src.get())[0] = 5;
    DibPtr dst(CreateDib(8, 4, 4));
    ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, 0, -1, -1);
    EXPECT_EQ(std::memcmp(&DibColorTable(dst.get())[5], &DibColorTable(src.get())[5], 4), 0);
    EXPECT_EQ(DibBits(dst.get())[0], 5);
}

// Pictures with a side of 32768 pixels or more: 16.16 positions of their
// far pixels do not fit 32 bits. Each source pixel holds its own index along
// the long side, so every destination pixel names the pixel it was taken from.
TEST(ResampleDib, LongSidesSampleInsideThePicture) {
    struct Case {
        int srcW, srcH; // one of them long, the other 1
        int from, to;   // source rectangle along the long side
        int dstLong, dstShort;
    } cases[] = {
        {40000, 1, 0, 40000, 96, 1},  // wide: went wrong from column 72 on
        {65500, 1, 0, 65500, 120, 2}, // widest JPEG
        {1, 40000, 0, 40000, 130, 1}, // tall
        {1, 65500, 0, 65500, 97, 3},
        {40000, 1, 0, 40000, 40000, 1},         // one to one at full length
        {1048576, 1, 1000000, 1048576, 120, 1}, // a crop that starts far out
        {30000, 1, 0, 30000, 96, 1},            // still within 32 bits: the old results
    };
    for (const Case& c : cases) {
        const bool wide = c.srcH == 1;
        DibPtr src(CreateDib(24, c.srcW, c.srcH));
        ASSERT_TRUE(src);
        const int n = wide ? c.srcW : c.srcH;
        for (int i = 0; i < n; ++i)
            SetPx(src.get(), wide ? i : 0, wide ? 0 : i, uint32_t(i));
        const int dw = wide ? c.dstLong : c.dstShort, dh = wide ? c.dstShort : c.dstLong;
        DibPtr dst(CreateDib(24, dw, dh));
        const int ok = wide ? ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), c.from, 0, c.to, 1)
                            : ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, c.from, 1, c.to);
        ASSERT_EQ(ok, 1) << c.srcW << "x" << c.srcH;
        const int64_t step = int64_t(double(c.to - c.from) / c.dstLong * 65536.0);
        for (int k = 0; k < c.dstLong; ++k) {
            const uint32_t expected = uint32_t(c.from + ((k * step) >> 16));
            for (int j = 0; j < c.dstShort; ++j) {
                const uint32_t got = wide ? Px(dst.get(), k, j) : Px(dst.get(), j, k);
                ASSERT_EQ(got, expected) << c.srcW << "x" << c.srcH << " sample " << k;
            }
        }
    }
}

// A rectangle that would write outside the destination or take a sample from
// outside the source is refused before anything is written.
TEST(ResampleDib, RectanglesOutsideThePicturesAreRefused) {
    DibPtr src(CoordinateDib(8, 6));
    struct {
        int dl, dt, dr, db, sl, st, sr, sb;
    } cases[] = {
        {0, 0, -1, -1, 0, 0, 12, 6}, // samples 0, 3, 6, 9 of 8 columns
        {0, 0, -1, -1, -1, 0, 8, 6}, // starts left of it
        {0, 0, -1, -1, 0, 3, 8, 9},  // rows 3, 4, 6, 7 of 6
        {0, 0, -1, -1, 8, 0, 8, 6},  // empty, at the right edge
        {0, 0, -1, -1, 8, 0, 0, 6},  // reversed, starting at the edge
        {-1, 0, 4, 4, 0, 0, 8, 6},   // destination starts left of its picture
        {0, 0, 4, 5, 0, 0, 8, 6},    // and ends below it
    };
    for (const auto& c : cases) {
        DibPtr dst(CreateDib(24, 4, 4));
        SetPx(dst.get(), 0, 0, 0xABCDEF);
        EXPECT_EQ(ResampleDib(dst.get(), c.dl, c.dt, c.dr, c.db, src.get(), c.sl, c.st, c.sr, c.sb),
                  0)
            << c.sl << "," << c.st << "," << c.sr << "," << c.sb;
        EXPECT_EQ(Px(dst.get(), 0, 0), 0xABCDEFu);
    }
}

// Rows of a 24-bit picture as letters, with pixel colour 'a' + n.
static std::string Rows(HDIB d) {
    std::string s;
    for (int y = 0; y < DibHeight(d); ++y) {
        if (y) s += '|';
        for (int x = 0; x < DibWidth(d); ++x)
            s += char(Px(d, x, y));
    }
    return s;
}

TEST(RotateDib, FourCodesOnThreeByTwo) {
    DibPtr p(CreateDib(24, 3, 2));
    const char* top = "abc";
    const char* bottom = "def";
    for (int x = 0; x < 3; ++x)
        SetPx(p.get(), x, 0, uint32_t(top[x])), SetPx(p.get(), x, 1, uint32_t(bottom[x]));
    struct {
        int code;
        const char* rows;
    } cases[] = {{ROTATE_CW90, "da|eb|fc"},
                 {ROTATE_CCW90, "cf|be|ad"},
                 {FLIP_TOP_BOTTOM, "def|abc"},
                 {MIRROR_LEFT_RIGHT, "cba|fed"}};
    for (auto c : cases) {
        DibPtr r(RotateDib(c.code, p.get()));
        ASSERT_TRUE(r) << c.code;
        EXPECT_EQ(Rows(r.get()), c.rows) << c.code;
    }
    EXPECT_EQ(Rows(p.get()), "abc|def"); // the given picture is unchanged
    EXPECT_EQ(RotateDib(180, p.get()), nullptr);
}

TEST(RotateDib, TurningFourTimesIsIdentity) {
    DibPtr p(CoordinateDib(7, 5));
    DibPtr a(RotateDib(ROTATE_CW90, p.get()));
    DibPtr b(RotateDib(ROTATE_CW90, a.get()));
    DibPtr c(RotateDib(ROTATE_CW90, b.get()));
    DibPtr d(RotateDib(ROTATE_CW90, c.get()));
    EXPECT_EQ(std::memcmp(DibBits(d.get()), DibBits(p.get()), DibHeader(p.get())->biSizeImage), 0);
    DibPtr back(RotateDib(ROTATE_CCW90, a.get()));
    EXPECT_EQ(std::memcmp(DibBits(back.get()), DibBits(p.get()), DibHeader(p.get())->biSizeImage),
              0);
}

// Turns work in 64-pixel tiles; a picture wider and taller than two tiles
// and a multiple of neither puts pixels on every kind of tile edge.
TEST(RotateDib, TurnsAcrossTileEdges) {
    const int w = 150, h = 70;
    DibPtr p(CoordinateDib(w, h));
    const struct {
        int code;
        int (*sx)(int x, int y, int w, int h);
        int (*sy)(int x, int y, int w, int h);
    } cases[] = {
        {ROTATE_CW90, [](int, int y, int, int) { return y; },
         [](int x, int, int, int h) { return h - 1 - x; }},
        {ROTATE_CCW90, [](int, int y, int w, int) { return w - 1 - y; },
         [](int x, int, int, int) { return x; }},
    };
    for (auto& c : cases) {
        DibPtr r(RotateDib(c.code, p.get()));
        ASSERT_TRUE(r) << c.code;
        ASSERT_EQ(DibWidth(r.get()), h);
        ASSERT_EQ(DibHeight(r.get()), w);
        int wrong = 0;
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < h; ++x)
                wrong += Px(r.get(), x, y) != Px(p.get(), c.sx(x, y, w, h), c.sy(x, y, w, h));
        EXPECT_EQ(wrong, 0) << c.code;
    }
}

TEST(FitRectToAspect, Examples) {
    struct {
        RECT box;
        int w, h;
        RECT want;
        double scale;
    } cases[] = {
        {{0, 0, 200, 100}, 96, 130, {63, 0, 136, 100}, 100.0 / 130},
        {{0, 0, 100, 200}, 120, 160, {0, 33, 100, 166}, 100.0 / 120},
        {{10, 20, 130, 180}, 120, 160, {10, 20, 130, 180}, 160.0 / 160}, // exact ratio
        {{10, 10, 410, 310}, 100, 80, {22, 10, 397, 310}, 300.0 / 80},
    };
    for (auto& c : cases) {
        double s = 0;
        EXPECT_EQ(FitRectToAspect(c.box, c.w, c.h, &s), c.want);
        EXPECT_DOUBLE_EQ(s, c.scale);
    }
    EXPECT_EQ(FitRectToAspect({0, 0, 200, 100}, 96, 130), (RECT{63, 0, 136, 100}));
}
