/*
 * Rearranges and recolours a decoded 24-bit picture so that it stands upright and is in sRGB.
 * Turning builds a second picture and swaps it in, while colour conversion rewrites the rows where
 * they are. Both colour entry points end in Transform, one with a profile opened from ICC bytes,
 * the other with a profile built from primaries and a tone curve. Transform closes the profile and
 * picks the grey or the RGB path, and whatever is refused is refused before the first pixel
 * changes.
 */
#include "PluginLook.h"

#include "image/IccProfileCost.h"

#include <cmath>
#include <cstring>
#include <lcms2.h>
#include <utility>
#include <vector>

namespace spi {

namespace {

// Where upright pixel (x, y) lies in a stored picture of w x h.
void StoredPlace(int orientation, int w, int h, int x, int y, int* sx, int* sy) {
    // w and h are the stored sides, so for 5 to 8 x runs up to h - 1 and y up to w - 1.
    switch (orientation) {
    case 2:
        *sx = w - 1 - x, *sy = y;
        break;
    case 3:
        *sx = w - 1 - x, *sy = h - 1 - y;
        break;
    case 4:
        *sx = x, *sy = h - 1 - y;
        break;
    case 5:
        *sx = y, *sy = x;
        break;
    // With 4 x 3 stored, the upright picture is 3 x 4 and its pixel (0, 0) comes from stored (0,
    // 2), the bottom left corner: a clockwise turn.
    case 6:
        *sx = y, *sy = h - 1 - x;
        break;
    case 7:
        *sx = w - 1 - y, *sy = h - 1 - x;
        break;
    case 8:
        *sx = w - 1 - y, *sy = x;
        break;
    default:
        *sx = x, *sy = y;
        break;
    }
}

cmsHTRANSFORM ToSrgb(cmsHPROFILE in, cmsUInt32Number inFormat) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!srgb) return nullptr;
    cmsHTRANSFORM t =
        cmsCreateTransform(in, inFormat, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    // A finished transform no longer needs its profiles, so this one is closed whether or not the
    // transform was made.
    cmsCloseProfile(srgb);
    return t;
}

// A grey profile's tone curve applied to each channel of grey pixels.
bool GreyTransform(Picture24& pic, cmsHPROFILE in) {
    cmsHTRANSFORM t = ToSrgb(in, TYPE_GRAY_8);
    if (!t) return false;
    // A grey sample has only 256 values, so lcms converts each of them once and the pixels go
    // through a table.
    uint8_t levels[256], out[256 * 3];
    for (int i = 0; i < 256; ++i)
        levels[i] = uint8_t(i);
    cmsDoTransform(t, levels, out, 256);
    cmsDeleteTransform(t);
    // Green of each output triple becomes the new level. The input array can be reused because the
    // transform has already read it.
    for (int i = 0; i < 256; ++i)
        levels[i] = out[i * 3 + 1];
    for (int y = 0; y < pic.Height(); ++y) {
        uint8_t* p = pic.Row(y);
        for (int x = 0; x < pic.Width() * 3; ++x)
            p[x] = levels[p[x]];
    }
    return true;
}

bool RgbTransform(Picture24& pic, cmsHPROFILE in) {
    cmsHTRANSFORM t = ToSrgb(in, TYPE_BGR_8);
    if (!t) return false;
    // The row is copied out first so that lcms reads from one buffer and writes to another. Its
    // size is the pixel bytes only, without the row's padding.
    std::vector<uint8_t> row(size_t(pic.Width()) * 3);
    for (int y = 0; y < pic.Height(); ++y) {
        std::memcpy(row.data(), pic.Row(y), row.size());
        cmsDoTransform(t, row.data(), pic.Row(y), cmsUInt32Number(pic.Width()));
    }
    cmsDeleteTransform(t);
    return true;
}

// Takes `in` (closed here). Only a profile of the samples' kind fits.
bool Transform(Picture24& pic, cmsHPROFILE in, bool greySamples = false) {
    if (!in) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(in);
    bool done = false;
    if (greySamples && space == cmsSigGrayData)
        done = GreyTransform(pic, in);
    else if (!greySamples && space == cmsSigRgbData)
        done = RgbTransform(pic, in);
    // Closed on every path past the null test, also when the colour space does not fit.
    cmsCloseProfile(in);
    return done;
}

} // namespace

bool MakeUpright(Picture24& pic, int orientation) {
    if (orientation < 2 || orientation > 8 || !pic.ok()) return orientation >= 1;
    const int w = pic.Width(), h = pic.Height();
    const bool side = SwapsSides(orientation);
    // The turned picture needs its own blocks, as pixels move between rows. Until the swap `pic`
    // is untouched, and after it `up` frees the old blocks.
    Picture24 up(side ? h : w, side ? w : h);
    if (!up.ok()) return false;
    for (int y = 0; y < up.Height(); ++y) {
        uint8_t* d = up.Row(y);
        for (int x = 0; x < up.Width(); ++x, d += 3) {
            int sx = 0, sy = 0;
            StoredPlace(orientation, w, h, x, y, &sx, &sy);
            std::memcpy(d, pic.Row(sy) + size_t(sx) * 3, 3);
        }
    }
    pic.Swap(up);
    return true;
}

bool IccToSrgb(Picture24& pic, const uint8_t* icc, size_t size, bool greySamples) {
    // The limits are checked before lcms gets to parse the profile.
    if (!pic.ok() || !icc || size < 132 || IccProfileOverLimits(icc, size)) return false;
    return Transform(pic, cmsOpenProfileFromMem(icc, cmsUInt32Number(size)), greySamples);
}

bool PrimariesToSrgb(Picture24& pic, const float xy[8], int transfer) {
    if (!pic.ok()) return false;
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    for (int i = 0; i < 8; ++i)
        if (!(xy[i] > 0.0f && xy[i] < 1.0f)) return false;
    // sRGB primaries and white with an sRGB-like curve: nothing to do.
    const float srgb[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
    bool same = true;
    for (int i = 0; i < 8; ++i)
        same = same && std::fabs(xy[i] - srgb[i]) < 0.001f;
    // With sRGB's own primaries the BT.709 curves and the unspecified one (2) count as sRGB, so
    // such pictures stay as stored. With other primaries the curve is chosen below.
    const bool srgbCurve = transfer == 13 || transfer == 2 || transfer == 1 || transfer == 6 ||
                           transfer == 14 || transfer == 15;
    if (same && srgbCurve) return false;

    cmsToneCurve* curve = nullptr;
    if (transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15) {
        // BT.709's camera curve, inverted: Y = ((X + 0.099) / 1.099)^(1/0.45).
        const double p[5] = {1.0 / 0.45, 1.0 / 1.099, 0.099 / 1.099, 1.0 / 4.5, 0.081};
        // lcms type 4 takes g, a, b, c, d: (aX + b)^g from d up and cX below it. At X = 0.081 both
        // pieces give about 0.018.
        curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    } else if (transfer == 4) {
        curve = cmsBuildGamma(nullptr, 2.2);
    } else if (transfer == 5) {
        curve = cmsBuildGamma(nullptr, 2.8);
    } else if (transfer == 8) {
        curve = cmsBuildGamma(nullptr, 1.0);
    } else {
        // sRGB's curve, also for unspecified or high-dynamic-range curves
        // that are not brought down here.
        const double p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    }
    if (!curve) return false;
    const cmsCIExyY white = {xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    // All three channels share one curve, so it is freed once, after the profile has taken its own
    // copy.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return Transform(pic, profile);
}

} // namespace spi
