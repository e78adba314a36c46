// Screen capture: opening the frame and taking its picture.
#include "app/MainFrame.h"
#include "app/SourceView.h"
#include "app/dialogs/RunBrightnessContrast.h"
#include "capture/CScreenCapture.h"
#include "capture/CaptureCommands.h"

void CMainFrame::OnCapture() {
    // Null while one is open already: the one remembered stays.
    if (CScreenCapture* frame = OpenScreenCapture(this)) m_pCapture = frame;
}

void CMainFrame::OnCaptureDone() {
    const QImage capture = CaptureToTake(g_bFilterDialogOpen != 0, m_pCapture.data());
    if (capture.isNull()) return;
    ReplaceSourceInBackground([capture](HDIB) { return DibFromCapture(capture); }, "取り込み");
    RestoreMinimizedWindow(this);
}

void CMainFrame::CloseCaptureFrame() {
    CloseScreenCapture();
}
