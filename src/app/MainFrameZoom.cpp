// "拡大表示": shows or hides the zoom window beside the frame.
#include "app/MainFrame.h"
#include "app/ZoomWindow.h"

void CMainFrame::OnZoomView() {
    m_pZoom->SetWanted(!m_pZoom->IsWanted());
}

bool CMainFrame::IsZoomViewWanted() const {
    return m_pZoom && m_pZoom->IsWanted();
}
