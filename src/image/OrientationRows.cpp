/*
 * Fills the upright picture one destination pixel at a time, looking up the stored pixel that
 * belongs there, so each destination pixel is written exactly once.
 */
#include "image/Orientation.h"

#include <cstring>

namespace {

// Where upright pixel (x, y) lies in a stored picture of w x h.
void StoredPlace(int orientation, int w, int h, int x, int y, int* sx, int* sy) {
    switch (orientation) {
    case 2:
        *sx = w - 1 - x, *sy = y;
        break;
    case 3:
        *sx = w - 1 - x, *sy = h - 1 - y;
        break;
    case 4:
        *sx = x, *sy = h - 1 - y;
        break;
    case 5:
        *sx = y, *sy = x;
        break;
    case 6:
        *sx = y, *sy = h - 1 - x;
        // With w = 4 and h = 3, upright (0, 0) comes from stored (0, 2), the bottom left corner.
        break;
    case 7:
        *sx = w - 1 - y, *sy = h - 1 - x;
        break;
    case 8:
        *sx = w - 1 - y, *sy = x;
        break;
    default:
        *sx = x, *sy = y;
        break;
    }
}

} // namespace

void UprightRows(BgrRows stored, int orientation, BgrRows upright) {
    // Only the upright size bounds the loops; unswapped sides for 5 to 8 could place reads outside
    // the stored picture.
    for (int y = 0; y < upright.height; ++y) {
        uint8_t* d = upright.Row(y);
        for (int x = 0; x < upright.width; ++x, d += 3) {
            int sx = 0, sy = 0;
            StoredPlace(orientation, stored.width, stored.height, x, y, &sx, &sy);
            std::memcpy(d, stored.Row(sy) + size_t(sx) * 3, 3);
        }
    }
}
