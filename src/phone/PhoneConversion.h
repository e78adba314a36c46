// From a selection on the shown source picture to the phone image.
#pragma once

#include "image/Dib.h"
#include "phone/PhoneProfiles.h"

RECT RectFromCorners(int x0, int y0, int x1, int y1);

// The selection to store for a drag from (x0, y0) to (x1, y1), in view
// coordinates: clipped to the picture rectangle and, with the lock on, fitted
// to the target ratio while keeping the corner where the drag began.
RECT ConstrainSelection(const RECT& pictureRect, bool ratioLock, int targetWidth, int targetHeight,
                        int x0, int y0, int x1, int y1);

// Where the source picture is shown and what is selected on it.
struct SourceLayout {
    HDIB source = nullptr;   // not owned
    RECT pictureRect{};      // view coordinates of the drawn picture
    double displayScale = 1; // drawn size / picture size
    RECT selection{};        // view coordinates
    bool ratioLock = false;
};

// The base stage: the selection resampled to the target size (kept in the
// selection's ratio when the lock is off) and greyed for OF_GRAY. Always a
// 24-bit picture owned by the caller; a grey step that cannot be made leaves
// the resampled one. `layout.source` is only read.
//
// Null when nothing can be built: no source, an empty selection (a click
// without a drag), a selection outside the picture, or an output side that
// would truncate to 0 (a 1000 x 1 strip into 96 x 130 with the lock off).
// The caller then keeps the phone image it had, as it does when there is no
// source; null also comes back when memory for the blank image runs out.
HDIB MakeBaseImage(const SourceLayout& layout, const OutputSettings& settings);

// The reduction of the base image as the flags and colour count say: the
// web-safe or an optimised palette, or none. A reduction that cannot be made
// leaves a copy of the base. `base` is only read; the result is a new picture
// owned by the caller, null only when `base` is null or memory runs out.
HDIB ReduceBaseImage(HDIB base, const OutputSettings& settings);

// Both stages in one: the phone image as the settings say, or null as for
// MakeBaseImage.
HDIB MakePhoneImage(const SourceLayout& layout, const OutputSettings& settings);
