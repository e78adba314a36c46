// The two pixel functions for FilterDib: grey, and brightness with contrast.
#pragma once

#include "image/FilterDib.h"

// Weighted grey (blue + 4 green + 2 red) / 7 of the source pixel. The
// parameter is ignored.
int GreyPixel(HDIB src, int x, int y, uint8_t* pixel, int32_t param);

// Adds the brightness to each channel, then stretches (contrast > 0) or
// flattens (< 0) it around 127 by contrast percent; each step clamps to
// 0 .. 255. Works on the pixel already in place; src, x and y are unused.
int BrightnessContrastPixel(HDIB src, int x, int y, uint8_t* pixel, int32_t param);

// The packed parameter of BrightnessContrastPixel: brightness in the high 16
// bits, contrast in the low 16 bits, each a signed 16-bit value.
constexpr int32_t BrightnessContrastParam(int brightness, int contrast) {
    return int32_t(uint32_t(uint16_t(brightness)) << 16 | uint16_t(contrast));
}
