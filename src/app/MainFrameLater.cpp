// Commands whose features are built separately. Each stays here, doing
// nothing, until its feature moves it into a file of its own.
#include "app/MainFrame.h"

void CMainFrame::OnFileSave() {}
void CMainFrame::OnSizeCheck() {}
void CMainFrame::OnMailSend() {}
void CMainFrame::OnCustomSize() {}
void CMainFrame::OnFilter() {}
void CMainFrame::OnCapture() {}
void CMainFrame::OnCaptureDone() {}
void CMainFrame::CloseCaptureFrame() {}
