/*
 * Brings a picture upright with at most two RotateDib passes picked from a table by orientation,
 * each pass consuming the picture it is given.
 */
#include "image/Orientation.h"

#include "image/RotateDib.h"

#include <cstring>

namespace {

// The codes of RotateDib, applied in order, that bring each orientation upright.
struct Steps {
    int first, second;
};
const Steps kUpright[9] = {
    {0, 0},                           // unused
    {0, 0},                           // 1: as stored
    {MIRROR_LEFT_RIGHT, 0},           // 2
    {ROTATE_CW90, ROTATE_CW90},       // 3
    {FLIP_TOP_BOTTOM, 0},             // 4
    {ROTATE_CW90, MIRROR_LEFT_RIGHT}, // 5: transpose
    {ROTATE_CW90, 0},                 // 6
    {ROTATE_CW90, FLIP_TOP_BOTTOM},   // 7: transverse
    {ROTATE_CCW90, 0},                // 8
};

HDIB TakeStep(HDIB dib, int code) {
    if (!code || !dib) return dib;
    HDIB r = RotateDib(code, dib);
    // A palette picture's colours are copied across here, before the source that holds them is
    // freed.
    if (r && DibBitCount(r) <= 8)
        std::memcpy(DibColorTable(r), DibColorTable(dib),
                    sizeof(RGBQUAD) * size_t(DibColorCount(dib)));
    FreeDib(dib);
    return r;
}

} // namespace

HDIB TakeUpright(HDIB dib, int orientation) {
    if (!dib || orientation < 2 || orientation > 8) return dib;
    const Steps s = kUpright[orientation];
    // A null from the first step passes through the second. For 5, stored (x, y) turns to (h - 1 -
    // y, x), then mirrors to (y, x).
    return TakeStep(TakeStep(dib, s.first), s.second);
}
