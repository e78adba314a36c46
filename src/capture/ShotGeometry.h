// Where a region chosen on the desktop lies in a screenshot of the whole
// desktop. Qt-free so the arithmetic can be checked without a screen.
//
// A desktop portal's screenshot covers every output side by side in its own
// pixels: an output at scale 2 gives two pixels per logical pixel, and with
// outputs of mixed scales the whole picture takes the largest. The picture's
// size against the layout's logical size gives the ratio either way.
#pragma once

#include "platform/WinTypes.h"

struct ShotMapping {
    RECT layout;   // the bounding rectangle of every screen, in logical pixels
    int shotWidth; // the screenshot's size in its own pixels
    int shotHeight;
};

// The screenshot pixels of the logical rectangle spanned by two corners (in
// any order, fractional where the pointer is finer than a logical pixel),
// each edge rounded to the nearest pixel boundary and clipped to the
// picture. Empty when the rectangle is, when it lies outside the layout, or
// when the mapping has no size.
RECT ShotRectFromLogical(const ShotMapping& m, double x1, double y1, double x2, double y2);
