#include "cli/OneOutput.h"

#include "image/FitRectToAspect.h"
#include "phone/PhoneConversion.h"

namespace {

constexpr long kJSkyLimit = 6000;  // bytes, PNG and JPEG
constexpr long kEzwebLimit = 7000; // bytes, PNG only

} // namespace

OutputSettings SettingsFor(const ConvertOptions& o, int profileIndex) {
    OutputSettings s;
    if (o.customWidth) SetCustomSize(s, o.customWidth, o.customHeight);
    SelectProfile(s, profileIndex);
    SelectFormat(s, o.formatIndex);
    s.resample = o.resample;
    return s;
}

DibPtr MakeOutputImage(HDIB source, const SourceScale& scale, const ConvertOptions& o,
                       const OutputSettings& settings, OutputFailure* failure, std::string* error) {
    const int w = scale.fullWidth, h = scale.fullHeight;
    // Selections are given in full-size pixels; a picture decoded smaller
    // stands behind them as a view shown at that reduction.
    SourceLayout layout;
    layout.source = source;
    layout.pictureRect = RECT{0, 0, w, h};
    layout.displayScale = scale.denom;
    layout.ratioLock = o.ratioLock;
    layout.selection = layout.pictureRect;
    if (o.hasSelection) layout.selection = IntersectRect(o.selection, layout.pictureRect);
    if (IsRectEmpty(layout.selection)) {
        *failure = OutputFailure::SelectionOutside;
        *error = "the selection lies outside the " + std::to_string(w) + "x" + std::to_string(h) +
                 " picture";
        return nullptr;
    }
    // Without a drag to shape it, a locked selection is the largest part of
    // the given one that has the target's ratio, so nothing is stretched.
    if (o.ratioLock)
        layout.selection =
            FitRectToAspect(layout.selection, settings.targetWidth, settings.targetHeight);
    DibPtr phone(MakePhoneImage(layout, settings));
    if (!phone) {
        *failure = OutputFailure::NothingToMake;
        *error = "no phone image can be made from this selection";
        return nullptr;
    }
    *failure = OutputFailure::None;
    return phone;
}

SizeVerdict JudgeSize(long bytes, bool png) {
    const bool fits = bytes > 0 && bytes <= kJSkyLimit;
    if (!png) return {fits ? "OK" : "NG", ""};
    return {fits ? "OK" : "NG", bytes > 0 && bytes <= kEzwebLimit ? "OK" : "NG"};
}
