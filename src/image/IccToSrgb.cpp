/*
 * Builds a Little CMS transform from a source profile to 8-bit sRGB in blue, green, red order and
 * runs pixels through it. The profile is either opened from ICC bytes, after the cost check, or
 * put together from primaries and a tone curve; both kinds then pass through ProfileRowsToSrgb,
 * which picks the grey or the RGB path. For CMYK the caller holds the transform instead: make it,
 * convert rows with it, then free it.
 */
#include "image/IccToSrgb.h"

#include "image/IccProfileCost.h"
#include "image/LookLibraries.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The library's functions; only called once an entry point below has found
// it loaded (every lcms object here comes from such an entry).
const LcmsFunctions& Lcms() {
    // Dereferences without a check, so a caller must already have seen LoadLcms succeed.
    return *LoadLcms();
}

struct ProfileCloser {
    void operator()(void* p) const { Lcms().cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

ProfilePtr OpenProfile(const uint8_t* icc, size_t size) {
    // 132 bytes are the ICC header and the tag count, the least a profile can hold.
    if (!icc || size < 132 || !LoadLcms()) return nullptr;
    if (const char* why = IccProfileOverLimits(icc, size)) {
        NoteIgnoredProfile(why);
        return nullptr;
    }
    return ProfilePtr(Lcms().cmsOpenProfileFromMem(icc, cmsUInt32Number(size)));
}

cmsHTRANSFORM ToSrgb(cmsHPROFILE in, cmsUInt32Number inFormat) {
    cmsHPROFILE srgb = Lcms().cmsCreate_sRGBProfile();
    if (!srgb) return nullptr;
    cmsHTRANSFORM t =
        Lcms().cmsCreateTransform(in, inFormat, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                                  cmsFLAGS_BLACKPOINTCOMPENSATION);
    // A finished transform no longer needs its profiles, so this one is closed whether or not the
    // creation succeeded.
    Lcms().cmsCloseProfile(srgb);
    return t;
}

// A grey profile's tone curve applied to each channel of grey pixels.
bool GreyRowsToSrgb(BgrRows rows, cmsHPROFILE profile) {
    cmsHTRANSFORM t = ToSrgb(profile, TYPE_GRAY_8);
    if (!t) return false;
    uint8_t levels[256], out[256 * 3];
    for (int i = 0; i < 256; ++i)
        levels[i] = uint8_t(i);
    // Running the 256 possible levels once gives a lookup table, so the cost of the transform does
    // not grow with the picture.
    Lcms().cmsDoTransform(t, levels, out, 256);
    Lcms().cmsDeleteTransform(t);
    // The green byte of each result stands for the grey level.
    for (int i = 0; i < 256; ++i)
        levels[i] = out[i * 3 + 1];
    for (int y = 0; y < rows.height; ++y) {
        uint8_t* p = rows.Row(y);
        for (int x = 0; x < rows.width * 3; ++x)
            p[x] = levels[p[x]];
    }
    return true;
}

bool RgbRowsToSrgb(BgrRows rows, cmsHPROFILE profile) {
    cmsHTRANSFORM t = ToSrgb(profile, TYPE_BGR_8);
    if (!t) return false;
    // The source is a copy of the row, so the transform does not read pixels it has already
    // overwritten. Going row by row leaves any padding between rows alone.
    std::vector<uint8_t> row(size_t(rows.width) * 3);
    for (int y = 0; y < rows.height; ++y) {
        std::memcpy(row.data(), rows.Row(y), row.size());
        Lcms().cmsDoTransform(t, row.data(), rows.Row(y), cmsUInt32Number(rows.width));
    }
    Lcms().cmsDeleteTransform(t);
    return true;
}

// Only a profile of the samples' kind fits.
bool ProfileRowsToSrgb(BgrRows rows, cmsHPROFILE profile, bool greySamples) {
    if (!profile || !rows.top || rows.width <= 0 || rows.height <= 0) return false;
    const cmsColorSpaceSignature space = Lcms().cmsGetColorSpace(profile);
    // The colour space is tested first, so a profile of the wrong kind leaves the rows untouched.
    if (greySamples) return space == cmsSigGrayData && GreyRowsToSrgb(rows, profile);
    return space == cmsSigRgbData && RgbRowsToSrgb(rows, profile);
}

} // namespace

bool IccRowsToSrgb(BgrRows rows, const uint8_t* icc, size_t size, bool greySamples) {
    ProfilePtr profile = OpenProfile(icc, size);
    return profile && ProfileRowsToSrgb(rows, profile.get(), greySamples);
}

bool PrimariesRowsToSrgb(BgrRows rows, const float xy[8], int transfer) {
    if (!LoadLcms()) return false;
    // Written as a negated range test so that NaN is refused too.
    for (int i = 0; i < 8; ++i)
        if (!(xy[i] > 0.0f && xy[i] < 1.0f)) return false;
    // sRGB primaries and white with an sRGB-like curve: nothing to do.
    const float srgb[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
    bool same = true;
    for (int i = 0; i < 8; ++i)
        same = same && std::fabs(xy[i] - srgb[i]) < 0.001f;
    // These transfers count as close enough to sRGB only when the primaries match as well; linear
    // samples (8) with sRGB primaries are still converted.
    const bool srgbCurve = transfer == 13 || transfer == 2 || transfer == 1 || transfer == 6 ||
                           transfer == 14 || transfer == 15;
    if (same && srgbCurve) return false;

    cmsToneCurve* curve = nullptr;
    if (transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15) {
        // BT.709's camera curve, inverted: Y = ((X + 0.099) / 1.099)^(1/0.45).
        const double p[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
        // Type 4 takes g, a, b, c, d and means Y = (aX + b)^g from d upwards and Y = cX below it.
        curve = Lcms().cmsBuildParametricToneCurve(nullptr, 4, p);
    } else if (transfer == 4) {
        curve = Lcms().cmsBuildGamma(nullptr, 2.2);
    } else if (transfer == 5) {
        curve = Lcms().cmsBuildGamma(nullptr, 2.8);
    } else if (transfer == 8) {
        curve = Lcms().cmsBuildGamma(nullptr, 1.0);
    } else {
        // sRGB's curve, also for unspecified or high-dynamic-range curves
        // that are not brought down here.
        const double p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        // With these values X = 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
        curve = Lcms().cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    if (!curve) return false;
    const cmsCIExyY white = {xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfilePtr profile(Lcms().cmsCreateRGBProfile(&white, &primaries, curves));
    // The profile keeps its own copies of the curve, so the single curve shared by the three
    // channels is freed once, even if the profile could not be made.
    Lcms().cmsFreeToneCurve(curve);
    return profile && ProfileRowsToSrgb(rows, profile.get(), false);
}

struct CmykToSrgb {
    cmsHTRANSFORM transform;
};

// The profile closes on return, while the transform lives on in the object handed to the caller.
CmykToSrgb* MakeCmykToSrgb(const uint8_t* icc, size_t size, bool inverted) {
    ProfilePtr profile = OpenProfile(icc, size);
    if (!profile || Lcms().cmsGetColorSpace(profile.get()) != cmsSigCmykData) return nullptr;
    cmsHTRANSFORM t = ToSrgb(profile.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
    return t ? new CmykToSrgb{t} : nullptr;
}

// `t` must not be null here. Reads 4 * width bytes and writes 3 * width.
void CmykRowToSrgb(CmykToSrgb* t, const uint8_t* cmyk, uint8_t* bgr, int width) {
    Lcms().cmsDoTransform(t->transform, cmyk, bgr, cmsUInt32Number(width));
}

void FreeCmykToSrgb(CmykToSrgb* t) {
    if (!t) return;
    Lcms().cmsDeleteTransform(t->transform);
    delete t;
}
