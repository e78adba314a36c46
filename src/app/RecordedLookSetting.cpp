#include "app/RecordedLookSetting.h"

#include "image/RecordedLook.h"
#include "ui/AppSettings.h"

namespace {

void Use(bool on) {
    SetRecordedLookUse(RecordedLookUse{on, on});
}

} // namespace

void LoadRecordedLookSetting() {
    Use(GetProfileInt(kSettingSection, "RECORDED_LOOK", 1) != 0);
}

bool RecordedLookSetting() {
    return GetRecordedLookUse().orientation;
}

void ToggleRecordedLookSetting() {
    const bool on = !RecordedLookSetting();
    Use(on);
    WriteProfileInt(kSettingSection, "RECORDED_LOOK", on ? 1 : 0);
}
