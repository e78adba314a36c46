// The brightness/contrast command of the main frame.
#pragma once

#include "app/dialogs/FilterViewAccess.h"

class QWidget;

// Does nothing and returns false when the view has no source picture.
// Otherwise runs CFilterDlg modally. After OK
// the view keeps the last filtered copy and the unfiltered picture goes to
// keepReplaced, else is freed (or, with no copy made, the view keeps the
// unfiltered one). After any other
// end the copy is freed, the view gets the unfiltered picture back and the
// phone image is rebuilt. Either way the view owns exactly one of the
// pictures afterwards. Returns true after OK.
bool RunBrightnessContrast(QWidget* parent, const FilterViewAccess& view);
