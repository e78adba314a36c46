// The handset drawing behind the phone preview, fitted to the phone image's
// size: a target that fits the drawn screen gets the drawing as it is; a
// taller one gets a screen made taller by repeating the rows through its
// middle (the body's sides there are straight lines), and a wider one gets
// the whole drawing scaled up first. The image and its red frame then always
// lie inside the screen.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

struct HandsetDrawing {
    QImage image; // null when there is no backdrop
    QRect screen; // the screen inside `image`
};

// `backdrop` with its screen at `screen`, fitted to `target`.
HandsetDrawing FitHandset(const QImage& backdrop, const QRect& screen, const QSize& target);
