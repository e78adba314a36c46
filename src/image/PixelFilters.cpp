#include "image/PixelFilters.h"

#include <algorithm>

int GreyPixel(HDIB src, int x, int y, uint8_t* pixel, int32_t) {
    DibGetPixel24(src, x, y, pixel);
    const int g = std::clamp((pixel[0] + 4 * pixel[1] + 2 * pixel[2]) / 7, 0, 255);
    pixel[0] = pixel[1] = pixel[2] = uint8_t(g);
    return 1;
}

namespace {

// The channel mapping of one parameter, made once and reused for the
// following calls: a whole picture is filtered with the same parameter, and
// every channel goes through the same function of its value.
struct BrightnessContrastTable {
    bool made = false;
    int32_t param = 0;
    uint8_t map[256];
};

const uint8_t* BrightnessContrastMap(int32_t param) {
    thread_local BrightnessContrastTable table;
    if (table.made && table.param == param) return table.map;
    const int brightness = int16_t(uint32_t(param) >> 16);
    const int contrast = int16_t(uint32_t(param) & 0xFFFF);
    for (int v0 = 0; v0 < 256; ++v0) {
        int v = v0;
        if (brightness != 0) v = std::clamp(v + brightness, 0, 255);
        // Integer division truncates toward zero, which the rounding of the
        // result depends on for values below 127.
        if (contrast != 0) v = std::clamp(v + (v - 127) * contrast / 100, 0, 255);
        table.map[v0] = uint8_t(v);
    }
    table.param = param;
    table.made = true;
    return table.map;
}

} // namespace

int BrightnessContrastPixel(HDIB, int, int, uint8_t* pixel, int32_t param) {
    const uint8_t* map = BrightnessContrastMap(param);
    pixel[0] = map[pixel[0]];
    pixel[1] = map[pixel[1]];
    pixel[2] = map[pixel[2]];
    return 1;
}
