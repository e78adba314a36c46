// Colour-table index of column x in a row of 1, 2, 4 or 8 bits per pixel
// (the leftmost pixel sits in the highest bits of its byte).
#pragma once

#include <cstdint>

inline unsigned ReadPixelIndex(const uint8_t* row, int x, int bitCount) {
    switch (bitCount) {
    case 8:
        return row[x];
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    case 2:
        return (row[x >> 2] >> (6 - 2 * (x & 3))) & 0x03;
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 0x01;
    default:
        return 0;
    }
}
