// TEST SHIM (see shim/README.md): the image core's declaration, until merged.
#pragma once

#include "image/FilterDib.h"

int BrightnessContrastPixel(HDIB src, int x, int y, uint8_t* pixel, int32_t param);

constexpr int32_t BrightnessContrastParam(int brightness, int contrast) {
    return int32_t(uint32_t(uint16_t(brightness)) << 16 | uint16_t(contrast));
}
