// Events that windows post to the main frame.
#pragma once

#include <QEvent>

// Posted by the capture frame when it has copied the screen region; carries
// nothing. The main frame ignores it while the brightness/contrast dialog is open.
inline const QEvent::Type WM_CAPTURE_DONE = static_cast<QEvent::Type>(QEvent::User + 200);
