// Where the capture frame's see-through hole lies. Qt-free so the arithmetic
// can be checked without a screen.
#pragma once

#include "platform/WinTypes.h"

// Thickness of the window system's decoration on each side of the client
// area. `top` includes the title bar. Window managers may make the sides
// unequal, so all four are kept.
struct FrameMetrics {
    int left;
    int top;
    int right;
    int bottom;
};

// Width of the sunken border painted around the hole.
constexpr int kCaptureBorder = 2;

// The hole in screen coordinates: the window rectangle less the decoration,
// less the toolbar band, less the painted border. Empty or inverted results
// are returned as computed; callers test them with IsRectEmpty.
RECT CaptureRectFromWindow(const RECT& windowRect, const FrameMetrics& frame, int toolbarHeight);

// The hole relative to the client area's top-left corner (where a window
// mask is expressed), given the client's top-left corner in screen coordinates.
RECT CaptureRectInClient(const RECT& captureRect, int clientLeft, int clientTop);
