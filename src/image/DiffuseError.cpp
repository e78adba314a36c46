/*
 * Hands the colour error of a mapped pixel on to neighbours in the same buffer, so pixels must be
 * mapped from left to right, row by row in memory order.
 */
#include "image/DiffuseError.h"

#include <algorithm>

void StoreClampedPixel(uint8_t* pixel, int red, int green, int blue) {
    pixel[0] = uint8_t(std::clamp(blue, 0, 255));
    pixel[1] = uint8_t(std::clamp(green, 0, 255));
    pixel[2] = uint8_t(std::clamp(red, 0, 255));
}

namespace {

// Adds (e × weight) >> 4 to each channel of the neighbour at `q`.
void AddError(uint8_t* q, const int e[3], int weight) {
    // The shift rounds down: an error of -3 with weight 5 adds -1, while +3 adds 0.
    StoreClampedPixel(q, q[2] + ((e[2] * weight) >> 4), q[1] + ((e[1] * weight) >> 4),
                      q[0] + ((e[0] * weight) >> 4));
}

} // namespace

void DiffuseError(uint8_t* p, const uint8_t* c, int x, int row, int width, int height,
                  int64_t stride) {
    const int e[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const bool right = x + 1 < width;
    const bool left = x - 1 >= 0;
    const bool next = row + 1 < height;
    // Shares that would fall outside the picture are dropped, not given to other neighbours.
    if (right) AddError(p + 3, e, 5);
    if (next) AddError(p + stride, e, 5);
    if (right && next) AddError(p + stride + 3, e, 3);
    if (left && next) AddError(p + stride - 3, e, 3);
}
