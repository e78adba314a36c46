#include "phone/ReduceStage.h"
#include "../image/TestDibs.h"
#include "image/BlurredPsnr.h"
#include "image/ReadPicture.h"
#include "phone/Fitting.h"
#include "phone/PhoneConversion.h"
#include "phone/PhoneImageFile.h"
#include "phone/PhoneImageReadout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Something like a photograph at phone size: soft colour fields, a hard edge
// and sensor grain, so palettes and JPEG both meet real work and the sizes
// land around the carriers' limits.
HDIB PhotoLikeDib(int w, int h, unsigned seed) {
    HDIB d = CreateDib(24, w, h);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double s = std::sin(x * 0.07 + seed) * std::cos(y * 0.05);
            int r = int(120 + 90 * s + (x > w / 2 ? 40 : 0));
            int g = int(110 + 70 * std::cos(x * 0.03 - y * 0.04));
            int b = int(150 - 80 * s + y * 0.3);
            auto c = [&](int v) { return uint32_t(std::clamp(v + grain(rng), 0, 255)); };
            SetPx(d, x, y, c(r) << 16 | c(g) << 8 | c(b));
        }
    return d;
}

OutputSettings Settings(int profile, int format) {
    OutputSettings s;
    SelectProfile(s, profile);
    SelectFormat(s, format);
    return s;
}

long Size(HDIB image, bool png, JpegSetting jpegSetting) {
    std::vector<uint8_t> bytes;
    return EncodePhoneImage(image, png, jpegSetting, &bytes) ? long(bytes.size()) : -1;
}

bool PaletteIsGrey(HDIB dib) {
    const RGBQUAD* t = DibColorTable(dib);
    for (int i = 0; i < DibColorCount(dib); ++i)
        if (t[i].rgbRed != t[i].rgbGreen || t[i].rgbGreen != t[i].rgbBlue) return false;
    return true;
}

} // namespace

// The fit's contract: the result fits, the next colour count (same quantizer,
// same diffusion) or JPEG quality up does not, the colour class caps the
// palette, and when nothing fits the smallest try is kept and called NG.
TEST(Fit, ContractOnPhotoLikePictures) {
    const struct {
        int profile, format;
        Quantizer quantizer;
        long limit; // 0: the carrier's
        long expectLimit;
        int cap;
    } cases[] = {
        {22, 3, Quantizer::MedianCut, 0, 6000, 256},  // J-SH05, 120 x 160
        {22, 3, Quantizer::ImageQuant, 0, 6000, 256}, //
        {22, 0, Quantizer::ImageQuant, 0, 6000, 256}, // grey stays grey
        {64, 8, Quantizer::MedianCut, 0, 7000, 256},  // eZweb PNG
        {64, 11, Quantizer::MedianCut, 0, 6000, 0},   // eZweb JPEG
        {22, 13, Quantizer::MedianCut, 0, 6000, 0},   // J-Sky JPEG
        {56, 8, Quantizer::ImageQuant, 0, 7000, 2},   // colour class 1
        {22, 3, Quantizer::MedianCut, 2500, 2500, 256},
        {22, 3, Quantizer::ImageQuant, 200, 200, 256}, // nothing fits
        {22, 12, Quantizer::MedianCut, 300, 300, 0},   // nothing fits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "profile " << c.profile << " format " << c.format << " iq "
                     << (c.quantizer == Quantizer::ImageQuant) << " limit " << c.limit);
        const OutputSettings s = Settings(c.profile, c.format);
        DibPtr base(PhotoLikeDib(s.targetWidth, s.targetHeight, unsigned(c.profile)));
        SourceLayout layout;
        layout.source = base.get();
        layout.pictureRect = RECT{0, 0, s.targetWidth, s.targetHeight};
        layout.selection = layout.pictureRect;
        layout.ratioLock = true;
        DibPtr stage(MakeBaseImage(layout, s));
        ASSERT_TRUE(stage);
        ReduceStageOptions o;
        o.quantizer = c.quantizer;
        o.fit = true;
        o.fitLimit = c.limit;
        const PhoneImageResult r = ReduceAndEncode(stage.get(), s, o);
        ASSERT_TRUE(r.image);
        EXPECT_TRUE(r.fitted);
        EXPECT_EQ(r.limit, c.expectLimit);
        EXPECT_EQ(r.bytes, Size(r.image.get(), r.png, r.jpegSetting));
        const bool nothingFits = c.limit == 200 || c.limit == 300;
        EXPECT_EQ(r.fits, !nothingFits);
        EXPECT_EQ(r.fits, r.bytes <= r.limit);
        EXPECT_EQ(long(r.encoded.size()), r.bytes);
        // The readout judges the carriers as the size check does, whatever
        // limit was fitted to.
        const std::string verdict = SizeReadout(r.bytes, r.png);
        const std::string readout = PhoneImageReadout(r);
        EXPECT_EQ(readout.substr(readout.size() - (verdict.size() - verdict.find(' '))),
                  verdict.substr(verdict.find(' ')));
        const bool grey = s.formatFlags & OF_GRAY;
        if (r.png) {
            EXPECT_LE(DibColorCount(r.image.get()), c.cap);
            EXPECT_LE(r.requestedColors, c.cap);
            if (grey) {
                EXPECT_TRUE(PaletteIsGrey(r.image.get()));
            }
            if (nothingFits) {
                EXPECT_EQ(r.requestedColors, 2);
                // The smaller of the two 2-colour tries.
                long smallest = LONG_MAX;
                for (bool d : {false, true}) {
                    DibPtr two(ReducePaletteCandidate(stage.get(), 2, d, c.quantizer, grey));
                    smallest = std::min(smallest, Size(two.get(), true, {}));
                }
                EXPECT_EQ(r.bytes, smallest);
            } else if (r.requestedColors < c.cap) {
                DibPtr more(ReducePaletteCandidate(stage.get(), r.requestedColors + 1, r.dithered,
                                                   c.quantizer, grey));
                EXPECT_GT(Size(more.get(), true, {}), r.limit);
            }
        } else {
            EXPECT_EQ(DibBitCount(r.image.get()), 24);
            if (nothingFits) {
                EXPECT_EQ(r.jpegSetting.quality, 1);
            } else if (r.jpegSetting.quality < 100) {
                // The next quality up, same tables and chroma, does not fit.
                EXPECT_GT(
                    Size(stage.get(), false, {r.jpegSetting.quality + 1, r.jpegSetting.tuning}),
                    r.limit);
            }
        }
    }
}

// Off, both choices leave the conversion exactly as the median cut makes it.
TEST(ReduceStage, WithoutChoicesMatchesThePlainConversion) {
    for (int format : {0, 3, 8, 9, 10, 12}) {
        SCOPED_TRACE(format);
        const OutputSettings s = Settings(22, format);
        DibPtr picture(PhotoLikeDib(200, 150, 7));
        SourceLayout layout;
        layout.source = picture.get();
        layout.pictureRect = RECT{0, 0, 200, 150};
        layout.selection = layout.pictureRect;
        DibPtr plain(MakePhoneImage(layout, s));
        DibPtr base(MakeBaseImage(layout, s));
        const PhoneImageResult r = ReduceAndEncode(base.get(), s, {});
        ASSERT_TRUE(plain && r.image);
        ASSERT_EQ(DibBlockSize(plain.get()), DibBlockSize(r.image.get()));
        EXPECT_EQ(std::memcmp(plain.get(), r.image.get(), DibBlockSize(plain.get())), 0);
        EXPECT_FALSE(r.fitted);
        EXPECT_EQ(r.jpegSetting, s.jpegSetting);
    }
}

// The better palette serves the optimised and grey formats with their count;
// web-safe and full colour stay as the median-cut path makes them.
TEST(ReduceStage, ImageQuantServesOptimisedAndGreyFormats) {
    const struct {
        int format;
        bool changed;
        int maxColors;
    } cases[] = {{2, true, 8}, {0, true, 16}, {8, true, 256}, {9, false, 256}, {10, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const OutputSettings s = Settings(22, c.format);
        DibPtr picture(PhotoLikeDib(120, 160, 3));
        SourceLayout layout;
        layout.source = picture.get();
        layout.pictureRect = RECT{0, 0, 120, 160};
        layout.selection = layout.pictureRect;
        DibPtr base(MakeBaseImage(layout, s));
        ReduceStageOptions o;
        o.quantizer = Quantizer::ImageQuant;
        const PhoneImageResult iq = ReduceAndEncode(base.get(), s, o);
        const PhoneImageResult median = ReduceAndEncode(base.get(), s, {});
        ASSERT_TRUE(iq.image && median.image);
        const bool same =
            DibBlockSize(iq.image.get()) == DibBlockSize(median.image.get()) &&
            std::memcmp(iq.image.get(), median.image.get(), DibBlockSize(iq.image.get())) == 0;
        EXPECT_EQ(!same, c.changed);
        if (c.maxColors) {
            EXPECT_LE(DibColorCount(iq.image.get()), c.maxColors);
        }
        if (s.formatFlags & OF_GRAY) {
            EXPECT_TRUE(PaletteIsGrey(iq.image.get()));
        }
    }
}

TEST(Readout, SizeAndVerdictAtTheLimits) {
    const struct {
        long bytes;
        bool png;
        const char* text;
    } cases[] = {
        {6000, true, "PNG 6000 バイト  J-Sky OK / eZweb OK"},
        {6001, true, "PNG 6001 バイト  J-Sky NG / eZweb OK"},
        {7000, true, "PNG 7000 バイト  J-Sky NG / eZweb OK"},
        {7001, true, "PNG 7001 バイト  J-Sky NG / eZweb NG"},
        {6000, false, "JPEG 6000 バイト  J-Sky OK"},
        {6001, false, "JPEG 6001 バイト  J-Sky NG"},
        {7001, false, "JPEG 7001 バイト  J-Sky NG"},
        {0, true, "サイズを測れません"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeReadout(c.bytes, c.png), c.text) << c.bytes;
}

TEST(Readout, FittedNamesTheChoiceAndEveryCarriersVerdict) {
    PhoneImageResult r;
    r.fitted = true;
    r.image.reset(CreateDib(8, 4, 4));
    DibHeader(r.image.get())->biClrUsed = 23;
    const struct {
        bool png;
        long bytes, limit;
        char carrier;
        JpegSetting jpegSetting;
        const char* text;
    } cases[] = {
        {true, 5987, 6000, 'J', {}, "23色 5987 バイト  J-Sky OK / eZweb OK"},
        {true, 6001, 6000, 'J', {}, "23色 6001 バイト  J-Sky NG / eZweb OK"},
        {true, 7000, 7000, 'E', {}, "23色 7000 バイト  J-Sky NG / eZweb OK"},
        {true, 7001, 7000, 'E', {}, "23色 7001 バイト  J-Sky NG / eZweb NG"},
        {false, 5990, 6000, 'E', JpegSetting{57}, "画質 57 5990 バイト  J-Sky OK"},
        {false,
         5990,
         6000,
         'J',
         {80, {.optimizeHuffman = true, .fullChroma = true}},
         "画質 80 4:4:4 5990 バイト  J-Sky OK"},
    };
    for (const auto& c : cases) {
        r.png = c.png, r.bytes = c.bytes, r.limit = c.limit, r.carrier = c.carrier;
        r.jpegSetting = c.jpegSetting, r.fits = c.bytes <= c.limit;
        EXPECT_EQ(PhoneImageReadout(r), c.text);
    }
}

namespace {

// A fitted base: the picture at the profile's size, as the fit receives it.
DibPtr StageOf(HDIB picture, const OutputSettings& s) {
    SourceLayout layout;
    layout.source = picture;
    layout.pictureRect = RECT{0, 0, DibWidth(picture), DibHeight(picture)};
    layout.selection = layout.pictureRect;
    layout.ratioLock = true;
    return DibPtr(MakeBaseImage(layout, s));
}

// A smooth two-way colour ramp with a little sensor grain: diffusion costs
// so many bytes here that its largest fitting palette is far smaller and
// looks further off than the plain mapping's.
HDIB RampDib(int w, int h) {
    HDIB d = CreateDib(24, w, h);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grain(-3, 3);
    auto c = [&](int v) { return uint32_t(std::clamp(v + grain(rng), 0, 255)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d, x, y,
                  c(40 + x * 180 / w) << 16 | c(30 + y * 200 / h) << 8 |
                      c(200 - (x + y) * 150 / (w + h)));
    return d;
}

// Saturated red, blue and green bars two pixels wide: 4:2:0 smears their
// colours into each other, whatever the quality.
HDIB ColourBarsDib(int w, int h) {
    HDIB d = CreateDib(24, w, h);
    const uint32_t colours[] = {0xE01010, 0x1010E0, 0x10C010, 0xF0F0F0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPx(d, x, y, colours[(x / 2 + y / 8) % 4]);
    return d;
}

// Soft colour fields with no grain and no edge: at a tight limit 4:2:0
// spends the chroma's bytes on a higher quality and looks closer.
HDIB SoftFieldDib(int w, int h) {
    HDIB d = CreateDib(24, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double s = std::sin(x * 0.05 + 1) * std::cos(y * 0.04);
            const auto c = [](double v) { return uint32_t(std::clamp(int(v), 0, 255)); };
            SetPx(d, x, y,
                  c(128 + 100 * s) << 16 | c(120 + 80 * std::cos(x * 0.02 + y * 0.03)) << 8 |
                      c(128 - 90 * s));
        }
    return d;
}

// The JPEG's frame type, walking its segments up to the scan: 0xC0 for
// baseline, 0xC2 progressive, ...; 0 when none is found.
int FrameMarker(const std::vector<uint8_t>& b) {
    size_t i = 2;
    while (i + 4 <= b.size() && b[i] == 0xFF) {
        const int marker = b[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        if (marker == 0xDA) return 0;
        i += 2 + (size_t(b[i + 2]) << 8 | b[i + 3]);
    }
    return 0;
}

// The two tunings fitting tries: tables made for the picture, chroma
// subsampled or full.
constexpr JpegTuning kSubsampled{.optimizeHuffman = true};
constexpr JpegTuning kFullChroma{.optimizeHuffman = true, .fullChroma = true};

double DecodedPsnr(HDIB base, JpegSetting setting) {
    const std::string path = testing::TempDir() + "qmaru-fit-look.jpg";
    if (!WritePhoneImage(path, base, setting)) return 0;
    DibPtr shown(ReadPictureFile(path.c_str()));
    std::remove(path.c_str());
    return shown ? BlurredPsnr(base, shown.get()) : 0;
}

} // namespace

// The fit tries the dithered mapping first; on a grainy ramp the plain one,
// tried later, looks closer at its own largest fitting count and must be the
// one chosen, with either quantizer.
TEST(Fit, LaterCandidateThatLooksBetterWins) {
    const OutputSettings s = Settings(22, 3);
    DibPtr ramp(RampDib(s.targetWidth, s.targetHeight));
    DibPtr stage = StageOf(ramp.get(), s);
    ASSERT_TRUE(stage);
    for (Quantizer q : {Quantizer::MedianCut, Quantizer::ImageQuant}) {
        SCOPED_TRACE(q == Quantizer::ImageQuant ? "iq" : "median");
        ReduceStageOptions o;
        o.quantizer = q;
        o.fit = true;
        o.fitLimit = 2500;
        const PhoneImageResult r = ReduceAndEncode(stage.get(), s, o);
        ASSERT_TRUE(r.image && r.fits);
        EXPECT_FALSE(r.dithered);
        // The dithered mapping's own best: the largest count that fits, by
        // halving (its sizes grow with the count here).
        auto ditheredAt = [&](int n) {
            return DibPtr(ReducePaletteCandidate(stage.get(), n, true, q, false));
        };
        int lo = 2, hi = 257;
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (Size(ditheredAt(mid).get(), true, {}) <= o.fitLimit ? lo : hi) = mid;
        }
        DibPtr dithered = ditheredAt(lo);
        ASSERT_LE(Size(dithered.get(), true, {}), o.fitLimit);
        EXPECT_GT(BlurredPsnr(stage.get(), r.image.get()),
                  BlurredPsnr(stage.get(), dithered.get()));
    }
}

// Sharp colour edges need full chroma: the fit takes 4:4:4 and it beats the
// best 4:2:0 file under the same limit, as decoded. Every fitted JPEG is
// baseline, the only kind the handsets decode.
TEST(Fit, JpegTakesFullChromaOnSharpColourEdgesAndStaysBaseline) {
    const OutputSettings s = Settings(22, 13);
    for (bool bars : {true, false}) {
        SCOPED_TRACE(bars ? "colour bars" : "photo-like");
        DibPtr picture(bars ? ColourBarsDib(s.targetWidth, s.targetHeight)
                            : PhotoLikeDib(s.targetWidth, s.targetHeight, 5));
        DibPtr stage = StageOf(picture.get(), s);
        ASSERT_TRUE(stage);
        ReduceStageOptions o;
        o.fit = true;
        const PhoneImageResult r = ReduceAndEncode(stage.get(), s, o);
        ASSERT_TRUE(r.image && r.fits);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodePhoneImage(r.image.get(), false, r.jpegSetting, &bytes));
        EXPECT_EQ(FrameMarker(bytes), 0xC0);
        if (!bars) continue;
        EXPECT_TRUE(r.jpegSetting.tuning.fullChroma);
        int q = 100;
        while (q > 1 && Size(stage.get(), false, {q, kSubsampled}) > r.limit)
            --q;
        EXPECT_GT(DecodedPsnr(stage.get(), r.jpegSetting),
                  DecodedPsnr(stage.get(), {q, kSubsampled}) + 1.0);
    }
}

// The other way round: on soft fields under a tight limit the fit takes
// 4:2:0, and it beats the best 4:4:4 file under the same limit, as decoded.
TEST(Fit, JpegTakesSubsampledChromaOnSoftFieldsUnderATightLimit) {
    const OutputSettings s = Settings(2, 13);
    DibPtr field(SoftFieldDib(s.targetWidth, s.targetHeight));
    DibPtr stage = StageOf(field.get(), s);
    ASSERT_TRUE(stage);
    ReduceStageOptions o;
    o.fit = true;
    o.fitLimit = 800;
    const PhoneImageResult r = ReduceAndEncode(stage.get(), s, o);
    ASSERT_TRUE(r.image && r.fits);
    EXPECT_FALSE(r.jpegSetting.tuning.fullChroma);
    int q = 100;
    while (q > 1 && Size(stage.get(), false, {q, kFullChroma}) > o.fitLimit)
        --q;
    EXPECT_GT(DecodedPsnr(stage.get(), r.jpegSetting), DecodedPsnr(stage.get(), {q, kFullChroma}));
}
