/*
 * Opens and closes the one capture frame that g_pScreenCapture tracks, turns its picture into a
 * DIB in two steps, and brings back a minimised window.
 */
#include "capture/CaptureCommands.h"

#include "capture/CScreenCapture.h"

#include <QWidget>

CScreenCapture* OpenScreenCapture(QObject* mainFrame) {
    if (g_pScreenCapture) return nullptr;
    return new CScreenCapture(mainFrame, WM_CAPTURE_DONE);
}

void CloseScreenCapture() {
    // The frame clears g_pScreenCapture in its destructor.
    delete g_pScreenCapture;
}

QImage CaptureToTake(bool filterDialogOpen, const CScreenCapture* frame) {
    if (filterDialogOpen || !frame) return QImage();
    return frame->CaptureImage();
}

HDIB DibFromCapture(const QImage& capture) {
    BITMAP bitmap{};
    // The bitmap is read only when DescribeCapture reports success; otherwise the caller gets
    // null.
    return DescribeCapture(capture, bitmap) ? DibFromBitmap(bitmap) : nullptr;
}

void RestoreMinimizedWindow(QWidget* window) {
    if (!window || !window->isMinimized()) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
}
