#pragma once

#include "image/Dib.h"
#include "image/ResampleMode.h"

// ResampleDib's contract with filtering instead of picking: the source
// rectangle (sl, st, sr, sb) of `src` is scaled into the destination rectangle
// (dl, dt, dr, db) of `dst`, -1 for a right or bottom edge meaning the
// picture's width or height, a reversed destination rectangle put in order,
// and a colour table copied between pictures of equal depth of 8 bits or
// fewer. Along an axis that shrinks, each output pixel is the mean of the
// source area it covers, edge pixels weighted by the part that falls inside;
// along an axis that grows, it is interpolated linearly between the two
// nearest pixel centres. A constant picture stays exactly constant.
//
// 24- and 32-bit pictures of equal depth are filtered; other depths (palette
// indices cannot be averaged), mixed depths and an empty or reversed source
// rectangle go to ResampleDib. Source pixels outside the picture are never
// read: the nearest edge pixel stands in for them. Returns 1, or 0 when `dst`
// is null.
int SmoothResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr,
                      int sb);

// The resampler `mode` names, with the same arguments.
int ResampleDibWith(ResampleMode mode, HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl,
                    int st, int sr, int sb);
