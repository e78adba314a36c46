// Rows of 3-byte blue, green, red pixels somewhere in memory: what the
// picture record (HDIB) and a plug-in's picture both hold, so that the colour
// and orientation code serves both without knowing either.
#pragma once

#include <cstddef>
#include <cstdint>

struct BgrRows {
    uint8_t* top = nullptr; // the first byte of the top row
    ptrdiff_t stride = 0;   // from one row to the next one down; negative for bottom-up storage
    int width = 0;
    int height = 0;

    uint8_t* Row(int y) const { return top + ptrdiff_t(y) * stride; }
};
