// "高画質縮小": the phone image is shrunk by area averaging instead of by
// picking one pixel in each step.
#include "app/MainFrame.h"
#include "app/OutputPanel.h"

void CMainFrame::OnHqResample() {
    const bool smooth = m_pPanel->Settings().resample != ResampleMode::Smooth;
    m_pPanel->SetResampleMode(smooth ? ResampleMode::Smooth : ResampleMode::Nearest);
    // The user sees the difference at once rather than after the next drag.
    RequestRebuild();
}

bool CMainFrame::IsHqResampleOn() const {
    return m_pPanel && m_pPanel->Settings().resample == ResampleMode::Smooth;
}
