// Applying a per-pixel function to a rectangle of a 24-bit picture.
#pragma once

#include "image/Dib.h"

#include <cstdint>

// Called once per pixel: reads what it needs from `src` at (x, y), top-down,
// and writes the new blue, green, red into the three bytes at `pixel`, which
// lie in the result picture. `param` is passed through unchanged. The result
// is ignored.
using DibPixelFunc = int (*)(HDIB src, int x, int y, uint8_t* pixel, int32_t param);

// A new picture (owned by the caller) that is a copy of `dib` with `fn`
// applied to every pixel of `rect`, or of the whole picture when `rect` is
// null. `dib` is only read. A rectangle reaching past the picture is clipped
// to it; an empty one gives the plain copy. Null when `dib` is null, is not
// 24-bit, or the copy cannot be made.
HDIB FilterDib(HDIB dib, const RECT* rect, DibPixelFunc fn, int32_t param);
