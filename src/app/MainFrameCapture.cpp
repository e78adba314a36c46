// Screen capture: opening the frame and taking its picture, or, where the
// session hands out no screen pixels, capture through the desktop portal.
#include "app/MainFrame.h"
#include "app/SourceView.h"
#include "capture/CScreenCapture.h"
#include "capture/CaptureCommands.h"
#include "capture/PortalCapture.h"

void CMainFrame::OnCapture() {
    if (UsePortalCapture()) {
        PortalCapture()->Start();
        return;
    }
    // Null while one is open already: the one remembered stays.
    if (CScreenCapture* frame = OpenScreenCapture(this)) m_pCapture = frame;
}

CPortalCapture* CMainFrame::PortalCapture() {
    if (!m_pPortal) {
        m_pPortal = new CPortalCapture(this);
        connect(m_pPortal, &CPortalCapture::captured, this, &CMainFrame::TakeCapture);
    }
    return m_pPortal;
}

void CMainFrame::OnCaptureDone() {
    TakeCapture(CaptureToTake(m_filterDialogOpen, m_pCapture.data()));
}

void CMainFrame::TakeCapture(const QImage& capture) {
    if (capture.isNull() || m_filterDialogOpen) return;
    ReplaceSourceInBackground([capture](HDIB) { return DibFromCapture(capture); }, "取り込み", {},
                              [size = capture.size()] { return size; });
    RestoreMinimizedWindow(this);
}

void CMainFrame::CloseCaptureFrame() {
    CloseScreenCapture();
}
