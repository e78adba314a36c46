/*
 * Keeps one flag for two read options: loading sets both alike, storing looks at orientation
 * alone.
 */
#include "app/RecordedLookSetting.h"

#include "ui/AppSettings.h"

ReadOptions LoadRecordedLookSetting() {
    const bool on = GetProfileInt(kSettingSection, "RECORDED_LOOK", 1) != 0;
    return ReadOptions{on, on};
}

void StoreRecordedLookSetting(ReadOptions options) {
    WriteProfileInt(kSettingSection, "RECORDED_LOOK", options.orientation ? 1 : 0);
}
