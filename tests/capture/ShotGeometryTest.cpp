// Where a region dragged on the desktop lies in the portal's screenshot.
#include "capture/ShotGeometry.h"

#include <gtest/gtest.h>

namespace {

// One drag and the screenshot rectangle it must give. The mapping holds the layout's rectangle in
// logical coordinates, then the screenshot's width and height in pixels; the two drag corners are
// logical too and may be fractional.
struct Case {
    const char* name;
    ShotMapping mapping;
    double x1, y1, x2, y2;
    RECT expected;
};

// Each coordinate loses the layout's origin and is multiplied by picture size over layout size:
// -1000 in a layout starting at -1024 gives 24 at scale 1. Halves round up, so at scale 1.5 the
// corners 1 and 3 become 1.5 and 4.5, then 2 and 5. Clipping comes out as 0 to 1280 for a drag
// from -50 to 700 at scale 2. Where nothing is left, all four sides are 0.
TEST(ShotGeometry, LogicalRegionToScreenshotPixels) {
    const Case cases[] = {
        {"one output at scale 1",
         {{0, 0, 1920, 1080}, 1920, 1080},
         10,
         20,
         110,
         70,
         {10, 20, 110, 70}},
        {"scale 2", {{0, 0, 640, 400}, 1280, 800}, 10, 20, 110, 70, {20, 40, 220, 140}},
        {"scale 2, half-pixel pointer",
         {{0, 0, 640, 400}, 1280, 800},
         10.5,
         20,
         11,
         20.5,
         {21, 40, 22, 41}},
        {"two outputs, across the seam",
         {{0, 0, 2048, 768}, 2048, 768},
         1000,
         5,
         1100,
         9,
         {1000, 5, 1100, 9}},
        {"layout left of and above 0",
         {{-1024, -100, 1024, 668}, 2048, 768},
         -1000,
         -90,
         -900,
         -80,
         {24, 10, 124, 20}},
        {"fractional scale 1.5", {{0, 0, 1280, 720}, 1920, 1080}, 1, 1, 3, 3, {2, 2, 5, 5}},
        {"corners in any order",
         {{0, 0, 640, 400}, 1280, 800},
         110,
         70,
         10,
         20,
         {20, 40, 220, 140}},
        {"clipped to the picture",
         {{0, 0, 640, 400}, 1280, 800},
         -50,
         390,
         700,
         900,
         {0, 780, 1280, 800}},
        {"outside the layout", {{0, 0, 640, 400}, 1280, 800}, 700, 10, 800, 20, {0, 0, 0, 0}},
        {"no drag", {{0, 0, 640, 400}, 1280, 800}, 10, 20, 10, 80, {0, 0, 0, 0}},
        {"no screenshot", {{0, 0, 640, 400}, 0, 0}, 10, 20, 110, 70, {0, 0, 0, 0}},
        {"no layout", {{0, 0, 0, 0}, 1280, 800}, 10, 20, 110, 70, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into the failure message, since the checks below show only numbers.
        SCOPED_TRACE(c.name);
        const RECT r = ShotRectFromLogical(c.mapping, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

} // namespace
