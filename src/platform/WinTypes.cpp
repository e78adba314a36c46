/*
 * Intersects two rectangles; ones that merely touch, such as spans 0 to 10 and 10 to 20, count as
 * empty.
 */
#include "platform/WinTypes.h"

#include <algorithm>

RECT IntersectRect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) return RECT{0, 0, 0, 0};
    return r;
}
