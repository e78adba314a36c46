#pragma once

#include "platform/WinTypes.h"

// Largest rectangle of ratio w:h centred in `box`; the scale factor (box side
// over picture side) goes to *scale when it is given.
RECT FitRectToAspect(const RECT& box, int w, int h, double* scale = nullptr);
