/*
 * Finds the capture hole by plain subtraction, first in screen coordinates and then relative to
 * the client area.
 */
#include "capture/CaptureGeometry.h"

RECT CaptureRectFromWindow(const RECT& windowRect, const FrameMetrics& frame, int toolbarHeight) {
    RECT r = windowRect;
    // With a window left of 100, a decoration of 4 and the border of 2, the hole starts at 106.
    r.left += frame.left + kCaptureBorder;
    r.right -= frame.right + kCaptureBorder;
    r.top += frame.top + toolbarHeight + kCaptureBorder;
    r.bottom -= frame.bottom + kCaptureBorder;
    return r;
}

RECT CaptureRectInClient(const RECT& captureRect, int clientLeft, int clientTop) {
    return RECT{captureRect.left - clientLeft, captureRect.top - clientTop,
                captureRect.right - clientLeft, captureRect.bottom - clientTop};
}
