#include "image/PixelFilters.h"

#include <algorithm>

int GreyPixel(HDIB src, int x, int y, uint8_t* pixel, int32_t) {
    DibGetPixel24(src, x, y, pixel);
    const int g = std::clamp((pixel[0] + 4 * pixel[1] + 2 * pixel[2]) / 7, 0, 255);
    pixel[0] = pixel[1] = pixel[2] = uint8_t(g);
    return 1;
}

int BrightnessContrastPixel(HDIB, int, int, uint8_t* pixel, int32_t param) {
    const int brightness = int16_t(uint32_t(param) >> 16);
    const int contrast = int16_t(uint32_t(param) & 0xFFFF);
    for (int i = 0; i < 3; ++i) {
        int v = pixel[i];
        if (brightness != 0) v = std::clamp(v + brightness, 0, 255);
        // Integer division truncates toward zero, which the rounding of the
        // result depends on for values below 127.
        if (contrast != 0) v = std::clamp(v + (v - 127) * contrast / 100, 0, 255);
        pixel[i] = uint8_t(v);
    }
    return 1;
}
