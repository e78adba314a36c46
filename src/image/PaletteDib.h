// A palette picture from one index per pixel, as the optional quantizers
// hand their results over.
#pragma once

#include "image/Dib.h"

#include <cstdint>

// A 4-bit picture when `entries` is at most 16 (the smaller PNG), else 8-bit,
// with the palette's first `entries` colours and biClrUsed = entries.
// `indices` holds width × height values, top row first, each below `entries`.
// Null for entries outside 1..256 or when memory runs out.
HDIB MakePaletteDib(int width, int height, const RGBQUAD* palette, int entries,
                    const uint8_t* indices);

// Turns each colour-table entry of a palette picture into the grey of its
// average, so that a grey format stays grey whatever palette a quantizer
// found. Works in place; a picture without a table is left alone.
void MakePaletteGrey(HDIB dib);
