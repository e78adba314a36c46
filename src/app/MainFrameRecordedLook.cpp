// "撮影時の向きと色を使う": the choice takes effect from the next picture read.
#include "app/MainFrame.h"
#include "app/RecordedLookSetting.h"

void CMainFrame::OnRecordedLook() {
    ToggleRecordedLookSetting();
}
