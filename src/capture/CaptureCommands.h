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

// The capture-done event, in two halves so that the picture can be made off
// the window's thread. The capture to take: null when the event is to be
// ignored, while the brightness and contrast dialog is open (its pictures
// must stay valid), or when there is no frame or the frame holds no capture.
// It shares the frame's pixels and stays valid whatever the frame does next.
QImage CaptureToTake(bool filterDialogOpen, const CScreenCapture* frame);
// The new source picture made from it, owned by the caller; null for a null
// image.
HDIB DibFromCapture(const QImage& capture);

// Brings a minimised window back to the state it had before minimising (a
// maximised window comes back maximised). Does nothing otherwise.
void RestoreMinimizedWindow(QWidget* window);
