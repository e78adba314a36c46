// A phone-image result as the rebuild makes it: a copy of the picture and its
// bytes in the kind of `formatFlags` (JPEG at quality 75).
#pragma once

#include "phone/PhoneImageFile.h"
#include "phone/ReduceStage.h"

inline PhoneImageResult MadeResult(HDIB picture, uint16_t formatFlags) {
    PhoneImageResult r;
    r.png = IsPngFormat(formatFlags);
    if (!picture) return r;
    r.image.reset(CopyDib(picture));
    if (EncodePhoneImage(picture, r.png, r.jpegSetting, &r.encoded))
        r.bytes = long(r.encoded.size());
    return r;
}
