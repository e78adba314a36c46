/*
 * Scales each edge of a logical rectangle to screenshot pixels by itself, so regions that share a
 * logical edge share a pixel edge too.
 */
#include "capture/ShotGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// One edge: nearest pixel boundary, clipped to [0, pixels].
int32_t ShotEdge(double logical, int32_t origin, int32_t logicalSize, int pixels) {
    // With a layout 1920 wide and a shot of 3840, 100.3 gives 200.6 and rounds to 201; -5 gives
    // -10, which is clipped to 0.
    const double at = std::lround((logical - origin) * pixels / logicalSize);
    return int32_t(std::clamp(at, 0.0, double(pixels)));
}

} // namespace

RECT ShotRectFromLogical(const ShotMapping& m, double x1, double y1, double x2, double y2) {
    const int32_t layoutWidth = m.layout.right - m.layout.left;
    const int32_t layoutHeight = m.layout.bottom - m.layout.top;
    // Keeps ShotEdge from dividing by zero.
    if (layoutWidth <= 0 || layoutHeight <= 0 || m.shotWidth <= 0 || m.shotHeight <= 0)
        return RECT{0, 0, 0, 0};
    RECT r{ShotEdge(std::min(x1, x2), m.layout.left, layoutWidth, m.shotWidth),
           ShotEdge(std::min(y1, y2), m.layout.top, layoutHeight, m.shotHeight),
           ShotEdge(std::max(x1, x2), m.layout.left, layoutWidth, m.shotWidth),
           ShotEdge(std::max(y1, y2), m.layout.top, layoutHeight, m.shotHeight)};
    // A rectangle wholly outside the layout has both edges clipped to the same value and ends
    // here.
    if (IsRectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}
