// Error diffusion over a 24-bit working buffer, shared by the colour
// reductions. Pixels are blue, green, red; rows are walked in memory order.
#pragma once

#include <cstdint>

// Stores each value clamped to 0 .. 255: red to byte 2, green to byte 1,
// blue to byte 0.
void StoreClampedPixel(uint8_t* pixel, int red, int green, int blue);

// Spreads the difference between the pixel `p` and the colour `c` it was
// mapped to (both blue, green, red) onto the neighbours not yet visited:
// 5/16 to the next pixel of the row and to the pixel one memory row on,
// 3/16 to that row's pixels diagonally either side. `x` and `row` locate `p`
// (row counted in memory order), `stride` is the byte length of a row. The
// fractions are arithmetic shifts, so negative errors round toward minus
// infinity. `p` itself is left as it is.
void DiffuseError(uint8_t* p, const uint8_t* c, int x, int row, int width, int height,
                  int64_t stride);
