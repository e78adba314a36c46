// Small helpers for picture tests: an owning pointer and pixel access by value.
#pragma once

#include "image/Dib.h"
#include "image/DibPtr.h"

#include <cstdint>

// 24-bit pixel as 0xRRGGBB, top-down coordinates.
inline uint32_t Px(HDIB d, int x, int y) {
    const uint8_t* p = DibPixelPtrTopDown(d, x, y);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline void SetPx(HDIB d, int x, int y, uint32_t rgb) {
    uint8_t* p = DibPixelPtrTopDown(d, x, y);
    p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16);
}
// A 24-bit picture whose pixel (x, y) holds x in red and y in green.
inline HDIB CoordinateDib(int w, int h) {
    HDIB d = CreateDib(24, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d, x, y, uint32_t(x) << 16 | uint32_t(y) << 8);
    return d;
}
