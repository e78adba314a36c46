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
