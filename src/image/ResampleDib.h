#pragma once

#include "image/Dib.h"

// Nearest-pixel copy of the source rectangle (sl, st, sr, sb) of `src` into
// the destination rectangle (dl, dt, dr, db) of `dst`; -1 for a right or
// bottom edge means the picture's width or height. Steps are 16.16 fixed
// point, accumulated by addition. The caller keeps the source rectangle inside
// the source picture. Returns 1, or 0 when `dst` is null.
int ResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr, int sb);

// The rectangle rules both resamplers share: -1 for a right or bottom edge is
// the picture's width or height, and a destination given right to left or
// bottom to top is the same rectangle the usual way round.
void ResolveResampleRects(HDIB dst, int& dl, int& dt, int& dr, int& db, HDIB src, int& sr, int& sb);
