// Colour profiles through Little CMS 2. Relative colorimetric with black-point
// compensation: colours inside sRGB keep their values, those outside are
// clipped, and the darkest tone of the profile maps to sRGB's black so that
// shadows keep their detail.
#include "image/RecordedLook.h"

#include "image/IccProfileCost.h"

#include <cstring>
#include <lcms2.h>
#include <memory>
#include <vector>

namespace {

struct ProfileCloser {
    void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

ProfilePtr OpenProfile(const uint8_t* icc, size_t size) {
    if (!icc || size < 132) return nullptr;
    if (const char* why = IccProfileOverLimits(icc, size)) {
        NoteIgnoredProfile(why);
        return nullptr;
    }
    return ProfilePtr(cmsOpenProfileFromMem(icc, cmsUInt32Number(size)));
}

cmsHTRANSFORM ToSrgb(cmsHPROFILE in, cmsUInt32Number inFormat) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!srgb) return nullptr;
    cmsHTRANSFORM t =
        cmsCreateTransform(in, inFormat, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    cmsCloseProfile(srgb);
    return t;
}

// The grey profile's tone curve as 256 sRGB levels.
bool GreyLevels(cmsHPROFILE profile, uint8_t levels[256]) {
    cmsHTRANSFORM t = ToSrgb(profile, TYPE_GRAY_8);
    if (!t) return false;
    uint8_t in[256], out[256 * 3];
    for (int i = 0; i < 256; ++i)
        in[i] = uint8_t(i);
    cmsDoTransform(t, in, out, 256);
    cmsDeleteTransform(t);
    for (int i = 0; i < 256; ++i)
        levels[i] = out[i * 3 + 1];
    return true;
}

} // namespace

bool ConvertDibToSrgb(HDIB dib, const uint8_t* icc, size_t size, bool greySamples) {
    if (!dib) return false;
    ProfilePtr profile = OpenProfile(icc, size);
    if (!profile) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(profile.get());
    const int bits = DibBitCount(dib);
    if (bits != 24 && bits > 8) return false;
    const int w = DibWidth(dib), h = DibHeight(dib);

    if (greySamples != (space == cmsSigGrayData)) return false;
    if (space == cmsSigGrayData) {
        uint8_t levels[256];
        if (!GreyLevels(profile.get(), levels)) return false;
        if (bits <= 8) {
            RGBQUAD* table = DibColorTable(dib);
            for (int i = 0; i < DibColorCount(dib); ++i)
                table[i] = RGBQUAD{levels[table[i].rgbBlue], levels[table[i].rgbGreen],
                                   levels[table[i].rgbRed], 0};
            return true;
        }
        const int64_t stride = DibStride(w, 24);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = DibBits(dib) + y * stride;
            for (int x = 0; x < w * 3; ++x)
                p[x] = levels[p[x]];
        }
        return true;
    }
    if (space != cmsSigRgbData) return false;
    cmsHTRANSFORM t = ToSrgb(profile.get(), TYPE_BGR_8);
    if (!t) return false;
    if (bits <= 8) {
        RGBQUAD* table = DibColorTable(dib);
        const int n = DibColorCount(dib);
        std::vector<uint8_t> in(size_t(n) * 3), out(size_t(n) * 3);
        for (int i = 0; i < n; ++i)
            in[i * 3] = table[i].rgbBlue, in[i * 3 + 1] = table[i].rgbGreen,
                   in[i * 3 + 2] = table[i].rgbRed;
        cmsDoTransform(t, in.data(), out.data(), cmsUInt32Number(n));
        for (int i = 0; i < n; ++i)
            table[i] = RGBQUAD{out[i * 3], out[i * 3 + 1], out[i * 3 + 2], 0};
    } else {
        const int64_t stride = DibStride(w, 24);
        std::vector<uint8_t> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = DibBits(dib) + y * stride;
            std::memcpy(row.data(), p, row.size());
            cmsDoTransform(t, row.data(), p, cmsUInt32Number(w));
        }
    }
    cmsDeleteTransform(t);
    return true;
}

struct CmykToSrgb {
    cmsHTRANSFORM transform;
};

CmykToSrgb* MakeCmykToSrgb(const uint8_t* icc, size_t size, bool inverted) {
    ProfilePtr profile = OpenProfile(icc, size);
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData) return nullptr;
    cmsHTRANSFORM t = ToSrgb(profile.get(), inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
    return t ? new CmykToSrgb{t} : nullptr;
}

void CmykRowToSrgb(CmykToSrgb* t, const uint8_t* cmyk, uint8_t* bgr, int width) {
    cmsDoTransform(t->transform, cmyk, bgr, cmsUInt32Number(width));
}

void FreeCmykToSrgb(CmykToSrgb* t) {
    if (!t) return;
    cmsDeleteTransform(t->transform);
    delete t;
}
