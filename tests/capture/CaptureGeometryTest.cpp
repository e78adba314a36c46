#include "capture/CaptureGeometry.h"

#include <gtest/gtest.h>

struct GeometryCase {
    RECT window;
    FrameMetrics frame;
    int toolbar;
    RECT hole;
};

TEST(CaptureGeometry, HoleIsWindowLessDecorationToolbarAndBorder) {
    const GeometryCase cases[] = {
        // No decoration (no window manager): client below the toolbar less 2.
        {{100, 50, 280, 300}, {0, 0, 0, 0}, 26, {102, 78, 278, 298}},
        // Windows-like metrics: 4-pixel sizing border, 19-pixel caption.
        {{0, 0, 180, 250}, {4, 4 + 19, 4, 4}, 26, {6, 51, 174, 244}},
        // Unequal sides, as some window managers draw them.
        {{-30, 10, 170, 210}, {1, 22, 3, 5}, 30, {-27, 64, 165, 203}},
        // Too small for a hole: the rectangle comes out inverted.
        {{0, 0, 10, 40}, {4, 23, 4, 4}, 26, {6, 51, 4, 34}},
    };
    for (const GeometryCase& c : cases) {
        const RECT r = CaptureRectFromWindow(c.window, c.frame, c.toolbar);
        EXPECT_EQ(r.left, c.hole.left);
        EXPECT_EQ(r.top, c.hole.top);
        EXPECT_EQ(r.right, c.hole.right);
        EXPECT_EQ(r.bottom, c.hole.bottom);
    }
    EXPECT_TRUE(IsRectEmpty(CaptureRectFromWindow({0, 0, 10, 40}, {4, 23, 4, 4}, 26)));
}

TEST(CaptureGeometry, HoleInClientCoordinates) {
    const RECT r = CaptureRectInClient({106, 81, 274, 294}, 104, 53);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 28);
    EXPECT_EQ(r.right, 170);
    EXPECT_EQ(r.bottom, 241);
}
