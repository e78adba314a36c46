#pragma once

#include "image/Dib.h"

constexpr int ROTATE_CW90 = 90;
constexpr int ROTATE_CCW90 = 270;
constexpr int FLIP_TOP_BOTTOM = 360;
constexpr int MIRROR_LEFT_RIGHT = 450;

// New picture turned, flipped or mirrored as the code says; null when it cannot
// be made or the code is unknown. The given picture is left as it is.
HDIB RotateDib(int code, HDIB dib);
