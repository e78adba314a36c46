// Turning a picture upright as the camera's orientation (EXIF and TIFF
// numbering, 1 to 8) says. UprightRows needs nothing but the C++ library, so
// the shipped plug-ins link it too (qmaru_look).
#pragma once

#include "image/BgrRows.h"
#include "image/Dib.h"

// Orientations 5 to 8 store the picture on its side.
inline bool OrientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Copies `stored` into `upright` turned and mirrored for an orientation 2 to
// 8 (any other value copies it as it is). `upright` must have the upright
// size: the sides swapped for 5 to 8. The two must not overlap.
void UprightRows(BgrRows stored, int orientation, BgrRows upright);

// Takes ownership of `dib` and returns it turned and mirrored upright for an
// orientation 1 to 8: itself for 1 (or any other value), else a new picture
// (the original is freed). Null when the new picture cannot be made.
HDIB TakeUpright(HDIB dib, int orientation);
