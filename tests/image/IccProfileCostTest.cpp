/*
 * Tests IccProfileOverLimits from both sides: a profile within the limits must give null, one past
 * a limit a reason text. Builders from icctest set the counts exactly, and two helpers here have
 * lcms write a CMYK and an RGB profile in memory. Profiles read from the fixtures must pass too,
 * and then also go through ConvertDibToSrgb.
 */
#include "image/IccProfileCost.h"

#include "IccTestProfiles.h"
#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/IccToSrgb.h"

#include <gtest/gtest.h>

#include <lcms2.h>
#include <string>

using icctest::Bytes;

namespace {

// A CMYK printer-like profile as lcms writes one: A2B0 a 17-point table of
// four inputs (the common size of press profiles), B2A0 a 33-point table.
Bytes CmykPressProfile() {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    // The version goes in before the tags, because lcms chooses by it how to store a lookup table:
    // from version 4 on as mAB and mBA.
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    // Black counts double, so the weights add up to 5 and ink runs from 0 to 1. Full black alone
    // gives 2 / 5 = 0.4, a lightness of 60 percent. 0x8080 is zero for a and b in the 16-bit Lab
    // encoding of version 4.
    auto toLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> int {
        const double ink = (in[0] + in[1] + in[2] + 2.0 * in[3]) / (5.0 * 65535.0);
        out[0] = cmsUInt16Number(65535.0 * (1.0 - ink));
        out[1] = out[2] = 0x8080;
        return 1;
    };
    auto fromLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> int {
        out[0] = out[1] = out[2] = 0;
        out[3] = cmsUInt16Number(65535 - in[0]);
        return 1;
    };
    cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
    // No table is passed in, so the sampler has to fill the nodes: 17^4 = 83,521 of 3 values here,
    // 33^3 = 35,937 of 4 values below.
    cmsStage* forward = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(forward, toLab, nullptr, 0);
    cmsPipelineInsertStage(a2b, cmsAT_END, forward);
    cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* back = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
    cmsStageSampleCLut16bit(back, fromLab, nullptr, 0);
    cmsPipelineInsertStage(b2a, cmsAT_END, back);
    cmsWriteTag(p, cmsSigAToB0Tag, a2b);
    cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // The pipelines own the stages inserted into them, and the profile keeps copies of what
    // cmsWriteTag was given, so both can go before the profile is saved.
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// Display P3 (P3 primaries, D65, sRGB's curve) as lcms writes it.
Bytes DisplayP3Profile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const double srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    // The three channels share one curve, so it is freed once; the profile has its own copy.
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

} // namespace

// Each limit just kept and just passed, and the probe's profiles.
TEST(IccProfileCost, LimitsAsStated) {
    const IccProfileLimits& l = kIccProfileLimits;
    // Rows built from l move with the limits, the fixed counts do not. The 9-input table has just
    // 2^9 = 512 points, far fewer than the accepted CMYK one, so it is not refused for its size.
    const struct {
        const char* what;
        Bytes icc;
        bool refused;
    } cases[] = {
        {"matrix chain at the limit", icctest::MatrixChainProfile(l.processElements), false},
        {"matrix chain one over", icctest::MatrixChainProfile(l.processElements + 1), true},
        {"matrix chain of 100,000", icctest::MatrixChainProfile(100000), true},
        {"curve segments at the limit", icctest::SegmentedCurveProfile(int(l.curveSegments)),
         false},
        {"curve segments one over", icctest::SegmentedCurveProfile(int(l.curveSegments) + 1), true},
        {"curve segments 65,535", icctest::SegmentedCurveProfile(65535), true},
        // 2 and 3 sets of 3 x 60 pieces, with the matrix: 372 and 552 steps.
        {"curve sets within the steps", icctest::SegmentedCurveProfile(60, 2), false},
        {"curve sets over the steps", icctest::SegmentedCurveProfile(60, 3), true},
        {"RGB table of 33 points", icctest::ClutProfile(33), false},
        {"CMYK table of 17 points", icctest::ClutProfile(17, 4), false},
        {"table of 128 points claimed", icctest::ClutProfile(128, 3, 3, false), true},
        {"table of 9 inputs", icctest::ClutProfile(2, 9, 3, false), true},
        {"CMYK press profile", CmykPressProfile(), false},
        {"Display P3", DisplayP3Profile(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* why = IccProfileOverLimits(c.icc.data(), c.icc.size());
        EXPECT_EQ(why != nullptr, c.refused) << (why ? why : "");
    }
    // Zeros pad this small profile to one byte past profileBytes while its header keeps the old
    // length, so the check has to go by the size passed in.
    Bytes big = icctest::ClutProfile(2);
    big.resize(l.profileBytes + 1);
    EXPECT_NE(IccProfileOverLimits(big.data(), big.size()), nullptr);
}

TEST(IccProfileCost, RealProfilesPass) {
    for (const char* name : {"srgb-v2.icc", "srgb-v4.icc", "adobe-rgb-compatible.icc",
                             "prophoto-rgb.icc", "grey.icc"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> icc = ReadBytes(std::string(QMARU_FIXTURES) + "/icc/" + name);
        // ReadBytes gives an empty vector for a file it can't open, so a missing fixture stops the
        // test here. 128 bytes is the ICC header alone.
        ASSERT_GT(icc.size(), 128u);
        EXPECT_EQ(IccProfileOverLimits(icc.data(), icc.size()), nullptr);
        // ... and the colour engine takes them for a picture of their kind.
        const bool grey = std::string(name) == "grey.icc";
        DibPtr dib(CreateDib(24, 4, 4));
        EXPECT_TRUE(ConvertDibToSrgb(dib.get(), icc.data(), icc.size(), grey));
    }
}
