// "撮影時の向きと色を使う": whether pictures are read upright and in sRGB as
// their files record (image/ReadOptions.h). On by default; kept in the
// settings as RECORDED_LOOK. The main frame holds the choice and hands it to
// each read it starts.
#pragma once

#include "image/ReadOptions.h"

ReadOptions LoadRecordedLookSetting();
void StoreRecordedLookSetting(ReadOptions options);
