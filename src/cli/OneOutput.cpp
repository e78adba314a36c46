/*
 * Turns one source picture into one phone image and words the outcome for the report. SettingsFor
 * builds the settings that MakeOutputImage takes; that function fixes the selection, cuts and
 * scales the base image, then reduces and encodes it. Its result feeds FitSummary and
 * SetFitChoice, which describe what fitting settled on. JudgeSize and CannotWriteText need only a
 * byte count or an error number, so they work without an image.
 */
#include "cli/OneOutput.h"

#include "image/FitRectToAspect.h"
#include "phone/CarrierRules.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"
#include "platform/FileErrorText.h"

#include <cstdio>

// The custom height counts only when a custom width is given; a width of 0 leaves the default
// custom size in place.
OutputSettings SettingsFor(const ConvertOptions& o, int profileIndex) {
    OutputSettings s;
    if (o.customWidth) SetCustomSize(s, o.customWidth, o.customHeight);
    SelectProfile(s, profileIndex);
    SelectFormat(s, o.formatIndex);
    s.resample = o.resample;
    return s;
}

PhoneImageResult MakeOutputImage(HDIB source, const SourceScale& scale, const ConvertOptions& o,
                                 const OutputSettings& settings, OutputFailure* failure,
                                 std::string* error) {
    const int w = scale.fullWidth, h = scale.fullHeight;
    const RECT full{0, 0, w, h};
    // Selections are given in full-size pixels; a picture decoded smaller, or
    // only a part of it, stands behind them as a view shown at that reduction.
    SourceLayout layout;
    layout.source = source;
    // An empty `shown` means the source holds the whole picture, so it covers the full rectangle.
    // In both cases the rectangle is in full-size pixels, like the selection, and `denom` carries
    // the reduction.
    layout.pictureRect = IsRectEmpty(scale.shown) ? full : scale.shown;
    layout.displayScale = scale.denom;
    layout.ratioLock = o.ratioLock;
    layout.selection = full;
    // Clipping keeps the overlapping part: in a 640x480 picture, a selection of 600,400 to 700,500
    // becomes 600,400 to 640,480. One wholly outside becomes empty and is reported below.
    if (o.hasSelection) layout.selection = IntersectRect(o.selection, full);
    if (IsRectEmpty(layout.selection)) {
        *failure = OutputFailure::SelectionOutside;
        *error = "the selection lies outside the " + std::to_string(w) + "x" + std::to_string(h) +
                 " picture";
        return {};
    }
    // Without a drag to shape it, a locked selection is the largest part of
    // the given one that has the target's ratio, so nothing is stretched.
    if (o.ratioLock)
        layout.selection =
            FitRectToAspect(layout.selection, settings.targetWidth, settings.targetHeight);
    // DibPtr owns the base image, so it is released on each return path; the encoder only borrows
    // it.
    DibPtr base(MakeBaseImage(layout, settings));
    if (!base) {
        *failure = OutputFailure::NothingToMake;
        *error = "no phone image can be made from this selection";
        return {};
    }
    ReduceStageOptions reduce;
    reduce.quantizer = o.quantizer;
    reduce.fit = o.fit;
    reduce.fitLimit = o.fitBytes;
    PhoneImageResult phone = ReduceAndEncode(base.get(), settings, reduce);
    if (!phone.image) {
        *failure = OutputFailure::NothingToMake;
        *error = "not enough memory for the phone image";
        return phone;
    }
    *failure = OutputFailure::None;
    return phone;
}

// Without fitting or without an image the record is left untouched, so its "not fitting" defaults
// stand. Otherwise just one of colours and quality is filled in, depending on the encoding.
void SetFitChoice(const PhoneImageResult& r, OutputRecord* record) {
    if (!r.fitted || !r.image) return;
    record->fits = r.fits ? 1 : 0;
    record->fitLimit = r.limit;
    if (r.png)
        record->fitColours = DibColorCount(r.image.get());
    else
        record->fitQuality = r.jpegSetting.quality;
    record->fitNote = FitSummary(r);
}

// The text starts with a comma because it is appended straight after the format name. A diffused
// PNG of 23 colours within the limit gives ", 23 colours diffused fit 6000 bytes".
std::string FitSummary(const PhoneImageResult& r) {
    if (!r.fitted) return "";
    char text[128];
    if (r.png)
        std::snprintf(text, sizeof text, ", %d colours%s %s %ld bytes",
                      DibColorCount(r.image.get()), r.dithered ? " diffused" : "",
                      r.fits ? "fit" : "do not fit", r.limit);
    else
        std::snprintf(text, sizeof text, ", quality %d %s %ld bytes", r.jpegSetting.quality,
                      r.fits ? "fits" : "does not fit", r.limit);
    return text;
}

SizeVerdict JudgeSize(long bytes, bool png) {
    const CarrierVerdict verdict = JudgeCarriers(bytes, png);
    return {verdict.jsky ? "OK" : "NG", !png ? "" : verdict.ezweb ? "OK" : "NG"};
}

std::string CannotWriteText(const std::string& path, int error) {
    const std::string why = FileErrorText(error);
    return "cannot write " + path + (why.empty() ? "" : " (" + why + ")");
}
