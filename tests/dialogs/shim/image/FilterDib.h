// TEST SHIM (see shim/README.md): the image core's declaration, until merged.
#pragma once

#include "image/Dib.h"

#include <cstdint>

using DibPixelFunc = int (*)(HDIB src, int x, int y, uint8_t* pixel, int32_t param);
HDIB FilterDib(HDIB dib, const RECT* rect, DibPixelFunc fn, int32_t param);
