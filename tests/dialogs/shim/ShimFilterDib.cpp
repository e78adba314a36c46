// TEST SHIM (see shim/README.md): whole-picture filtering, until merged.
#include "image/PixelFilters.h"

#include <algorithm>

// Runs fn over a copy of the picture and returns the copy. fn gets the untouched source beside the
// output pixel, so neighbours it reads are unfiltered. The rectangle is ignored; a null or
// non-24-bit picture gives nullptr.
HDIB FilterDib(HDIB dib, const RECT*, DibPixelFunc fn, int32_t param) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    HDIB out = CopyDib(dib);
    for (int y = 0; out && y < DibHeight(dib); ++y)
        for (int x = 0; x < DibWidth(dib); ++x)
            fn(dib, x, y, DibPixelPtrTopDown(out, x, y), param);
    return out;
}

int BrightnessContrastPixel(HDIB, int, int, uint8_t* pixel, int32_t param) {
    // Brightness is the high half of param and contrast the low half; the int16_t casts restore
    // their signs.
    const int b = int16_t(uint32_t(param) >> 16), c = int16_t(param & 0xFFFF);
    for (int i = 0; i < 3; ++i) {
        int v = std::clamp(pixel[i] + b, 0, 255);
        // Contrast scales the distance from 127. With b = 10 and c = 50, 100 becomes 110, then 110
        // + (−17 * 50 / 100) = 102.
        v = std::clamp(v + (v - 127) * c / 100, 0, 255);
        pixel[i] = uint8_t(v);
    }
    return 1;
}
