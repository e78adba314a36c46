/*
 * Turns the selected handset row into the limits its images must meet. A row outside the table
 * gets 'J', 6000 bytes and 256 colours.
 */
#include "phone/CarrierRules.h"

namespace {

// Null for the custom row and anything outside the table.
const PhoneProfile* ProfileOf(const OutputSettings& s) {
    if (s.profileIndex < 1 || s.profileIndex > kPhoneProfileCount) return nullptr;
    // Row 1 is entry 0, since row 0 is not in the table.
    return &kPhoneProfiles[s.profileIndex - 1];
}

} // namespace

CarrierVerdict JudgeCarriers(long bytes, bool png) {
    // A 6500-byte PNG passes eZweb only; a size of 0 passes neither.
    return {bytes > 0 && bytes <= kJSkyLimit, png && bytes > 0 && bytes <= kEzwebPngLimit};
}

char CarrierOf(const OutputSettings& settings) {
    const PhoneProfile* p = ProfileOf(settings);
    return p ? p->carrier : 'J';
}

long CarrierLimit(const OutputSettings& settings, bool png) {
    return CarrierOf(settings) == 'E' && png ? kEzwebPngLimit : kJSkyLimit;
}

int ColorCap(const OutputSettings& settings) {
    const PhoneProfile* p = ProfileOf(settings);
    if (!p) return 256;
    return p->colorClass == 1 ? 2 : p->colorClass == 2 ? 4 : 256;
}
