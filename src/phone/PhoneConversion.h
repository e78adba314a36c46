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

// Builds the phone image: resampled, greyed and colour-reduced as the settings
// say. Returns a new picture owned by the caller, or null when nothing can be
// built (no source, an empty selection, or an output side that would be 0).
HDIB MakePhoneImage(const SourceLayout& layout, const OutputSettings& settings);
