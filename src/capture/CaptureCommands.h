// The main frame's side of the capture frame: its command, the capture-done
// event and its own destruction call these, so its handlers stay a few lines.
#pragma once

#include "image/Dib.h"

#include <QImage>

class CScreenCapture;
class QObject;
class QWidget;

// Command ID_CAPTURE: opens the capture frame, notifying `mainFrame`, unless one
// is open already; an open frame is left as it is (not raised). Returns the
// new frame or null.
CScreenCapture* OpenScreenCapture(QObject* mainFrame);

// Closes an open capture frame; called when the main frame goes away.
void CloseScreenCapture();

// The capture-done event. Returns the new source picture, which the caller
// owns, or null when the event is to be ignored: while the brightness and
// contrast dialog is open (its pictures must stay valid), or when there is no
// frame or the frame holds no capture. The frame keeps its own copy.
HDIB HandleCaptureDone(bool filterDialogOpen, const CScreenCapture* frame);
// The same in two halves, so that the picture can be made off the window's
// thread: the capture to take (null when the event is to be ignored), and the
// picture made from it (owned by the caller, null for a null image).
QImage CaptureToTake(bool filterDialogOpen, const CScreenCapture* frame);
HDIB DibFromCapture(const QImage& capture);

// Brings a minimised window back to the state it had before minimising (a
// maximised window comes back maximised). Does nothing otherwise.
void RestoreMinimizedWindow(QWidget* window);
