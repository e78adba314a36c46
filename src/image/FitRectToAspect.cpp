/*
 * Fits by whichever side runs out first and halves the leftover on the other. A 100x100 picture in
 * a 200x100 box gets scale 1, width 100 and left edge 50.
 */
#include "image/FitRectToAspect.h"

RECT FitRectToAspect(const RECT& box, int w, int h, double* scale) {
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (w <= 0 || h <= 0) { // no ratio to keep
        if (scale) *scale = 1.0;
        return box;
    }
    double s;
    RECT r;
    // Compares the ratios by cross-multiplying in 64 bits, without division or overflow.
    if (int64_t(bh) * w > int64_t(bw) * h) {
        s = double(bw) / w;
        int nh = int(s * h);
        int top = box.top + (bh - nh) / 2;
        r = RECT{box.left, top, box.left + bw, top + nh};
    } else {
        s = double(bh) / h;
        int nw = int(s * w);
        int left = box.left + (bw - nw) / 2;
        r = RECT{left, box.top, left + nw, box.top + bh};
    }
    if (scale) *scale = s;
    return r;
}
