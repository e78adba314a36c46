// Colour reduction to the fixed web-safe palette, with error diffusion.
#pragma once

#include "image/Dib.h"

#include <array>
#include <cstdint>

constexpr int kWebSafeColorCount = 235;

// 216 web-safe colours (index 36 r + 6 g + b, channels 51 × 0..5), then the
// 19 colours made of 0, 128 and 255 with at least one 128; entries 235 .. 255
// are zero.
extern const std::array<RGBQUAD, 256> kWebSafePalette;
// Nearest palette index (0 .. 234) for the low corner (16 r, 16 g, 16 b) of
// each coarse cell (r × 256 + g × 16 + b); the lower index wins a tie.
const std::array<uint8_t, 4096>& WebSafeLookup();

// A new 8-bit picture (owned by the caller) of the web-safe colours, or null
// when the given picture is null or not 24-bit or memory runs out. The colour
// table carries the 235 colours, two black entries and the default colours
// after them (biClrUsed 256). The given picture serves as the diffusion's
// working buffer and is left changed; the caller still owns it.
HDIB ReduceDibWebSafe(HDIB dib);
