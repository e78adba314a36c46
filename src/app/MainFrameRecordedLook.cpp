// "撮影時の向きと色を使う": the choice takes effect from the next picture read.
#include "app/MainFrame.h"
#include "app/RecordedLookSetting.h"

void CMainFrame::OnRecordedLook() {
    const bool on = !m_readOptions.orientation;
    m_readOptions = ReadOptions{on, on};
    StoreRecordedLookSetting(m_readOptions);
}

bool CMainFrame::IsRecordedLookOn() const {
    return m_readOptions.orientation;
}
