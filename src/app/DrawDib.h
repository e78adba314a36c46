// Painting pictures (HDIB) with a QPainter. Source coordinates count from the
// picture's top row; callers draw whole pictures from (0, 0).
#pragma once

#include "image/Dib.h"

#include <QImage>

class QPainter;

// A 32-bit copy of the picture for painting; a null image for a null or
// unreadable picture. The picture is not changed.
QImage DibToImage(HDIB dib);

// A display-sized copy of the whole picture, for views that must not rescale a
// large picture on every paint: made by the smooth resampler, so a photo
// shown small does not turn to noise. Null for a null picture or size.
QImage MakeDisplayImage(HDIB dib, int width, int height);

// Paints the source rectangle of the picture scaled into the destination
// rectangle, nearest-pixel. A source width or height of -1 means the whole
// picture. Returns 1, or 0 when the picture or the painter is null.
int DrawDibStretched(HDIB dib, QPainter* painter, int sx, int sy, int sw, int sh, int dx, int dy,
                     int dw, int dh);

// Paints the picture 1:1 with its (sx, sy) at (dx, dy); a width or height of -1
// means the picture's. Returns 1, or 0 when the picture or the painter is null.
int DrawDib(HDIB dib, QPainter* painter, int dx, int dy, int width, int height, int sx, int sy);
