#include "phone/ReduceStage.h"

#include "image/PaletteDib.h"
#include "image/ReduceDibColorsIq.h"
#include "phone/Fitting.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"

namespace {

// The chosen image's bytes, kept with it so that nobody encodes it again;
// the size is theirs. Fitting hands over the bytes it measured; anything
// else is encoded here, once. A cancelled stage keeps no image at all.
void KeepEncoding(const ReduceStageOptions& options, PhoneImageResult* r) {
    if (options.cancelled && options.cancelled()) {
        *r = PhoneImageResult{};
        return;
    }
    if (r->image && !r->encoded.empty())
        r->bytes = long(r->encoded.size());
    else if (r->image && EncodePhoneImage(r->image.get(), r->png, r->jpegSetting, &r->encoded))
        r->bytes = long(r->encoded.size());
    else
        r->bytes = 0;
}

} // namespace

PhoneImageResult ReduceAndEncode(HDIB base, const OutputSettings& settings,
                                 const ReduceStageOptions& options) {
    PhoneImageResult r;
    r.png = IsPngFormat(settings.formatFlags);
    r.jpegSetting = settings.jpegSetting;
    if (!base || DibBitCount(base) != 24) return r;
    if (options.fit) {
        FitToLimit(base, settings, options, &r);
        KeepEncoding(options, &r);
        return r;
    }
    // The better palette serves the optimised and grey formats; the web-safe
    // and full-colour ones are the same with either quantizer.
    const bool iq = options.quantizer == Quantizer::ImageQuant &&
                    !(settings.formatFlags & OF_WEBSAFE) && settings.colorCount >= 1;
    if (iq) {
        r.image.reset(ReduceDibColorsIq(base, settings.colorCount, true));
        if (r.image && (settings.formatFlags & OF_GRAY)) MakePaletteGrey(r.image.get());
    }
    if (!r.image) r.image.reset(ReduceBaseImage(base, settings));
    KeepEncoding(options, &r);
    return r;
}
