// "撮影時の向きと色を使う": whether pictures are read upright and in sRGB as
// their files record (image/RecordedLook.h). On by default; kept in the
// settings as RECORDED_LOOK.
#pragma once

// Hands the stored choice to the picture readers; the main frame calls it
// when it is made.
void LoadRecordedLookSetting();
bool RecordedLookSetting();
// Turns the choice over for the pictures read from now on, and stores it.
void ToggleRecordedLookSetting();
