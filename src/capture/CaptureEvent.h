// The event the capture frame posts to the main frame after each capture.
#pragma once

#include <QEvent>

// Carries no data: the receiver reads the picture from the capture frame it opened.
// Posted, never sent, so it is handled after the capture handler returns.
inline constexpr QEvent::Type WM_CAPTURE_DONE = QEvent::Type(QEvent::User + 200);
