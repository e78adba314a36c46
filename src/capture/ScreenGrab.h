// Reading screen pixels. X11 (and Xvfb) hand them out; a Wayland compositor
// does not: Qt's Wayland platform returns a null pixmap, and an X client
// running under XWayland reads black wherever no X window is. Both count as
// withheld, so nothing made up is ever handed on as a picture.
#pragma once

#include "platform/WinTypes.h"

#include <QImage>

class QScreen;

// Whether the session is a Wayland one, where screen reads are withheld:
// Qt's Wayland platform, or a Wayland display or session type in the
// environment (an X client under XWayland).
bool IsWaylandSession();

// True when `grab` is not real screen content: a null image, or, in a
// Wayland session, an image that is black throughout.
bool ScreenGrabWithheld(const QImage& grab, bool waylandSession);

// The screen pixels of `rect` (screen coordinates) as a 32-bit image in the
// screen's device pixels, or a null image when the screen withholds them.
QImage GrabScreenRect(QScreen* screen, const RECT& rect);
