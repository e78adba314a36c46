// Orientation and colour profiles recorded in JPEG and PNG files.
#include "IccTestProfiles.h"
#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/IccProfileCost.h"
#include "image/ReadOptions.h"
#include "image/ReadPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

namespace {

class RecordedLook : public ::testing::Test {
  protected:
    ScratchFolder folder;
};

// 3 x 2 blocks of 8 x 8 pixels, each block its own colour: no turn or mirror
// of it looks like another. Block colours are far apart so JPEG keeps them.
constexpr int kBlock = 8, kCols = 3, kRows = 2;
const uint32_t kBlockColours[kRows][kCols] = {{0xE01010, 0x10E010, 0x1010E0},
                                              {0xE0E010, 0x10E0E0, 0x101010}};

std::vector<uint8_t> BlocksRgb() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kRows * kBlock; ++y)
        for (int x = 0; x < kCols * kBlock; ++x) {
            const uint32_t c = kBlockColours[y / kBlock][x / kBlock];
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return rgb;
}

struct Marker {
    int code;
    std::vector<uint8_t> data;
};

// A JPEG of interleaved samples with the given markers after the header.
std::vector<uint8_t> Jpeg(int w, int h, int components, const std::vector<uint8_t>& samples,
                          const std::vector<Marker>& markers, int quality = 100) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    // Four components are CMYK, written with Adobe's marker and so read as
    // amounts of light left: 255 is no ink.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (const Marker& m : markers)
        jpeg_write_marker(&c, m.code, m.data.data(), unsigned(m.data.size()));
    while (c.next_scanline < c.image_height) {
        JSAMPROW r =
            const_cast<uint8_t*>(samples.data()) + size_t(c.next_scanline) * w * components;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// A TIFF-structured EXIF block with one IFD0 entry (tag, type, count, value),
// in Intel or Motorola byte order; `ifdOffset` may point anywhere.
std::vector<uint8_t> ExifBlock(bool motorola, uint16_t tag, uint16_t type, uint32_t count,
                               uint16_t value, uint32_t ifdOffset = 8) {
    std::vector<uint8_t> b;
    auto u16 = [&](uint16_t v) {
        if (motorola)
            b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (motorola)
            u16(uint16_t(v >> 16)), u16(uint16_t(v));
        else
            u16(uint16_t(v)), u16(uint16_t(v >> 16));
    };
    b.insert(b.end(), motorola ? std::initializer_list<uint8_t>{'M', 'M'}
                               : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    u32(ifdOffset);
    u16(1);
    u16(tag), u16(type), u32(count);
    u16(value), u16(0);
    u32(0);
    return b;
}

std::vector<uint8_t> App1(const std::vector<uint8_t>& tiff) {
    std::vector<uint8_t> d = {'E', 'x', 'i', 'f', 0, 0};
    d.insert(d.end(), tiff.begin(), tiff.end());
    return d;
}

// Where upright pixel (x, y) lies in the stored picture (w x h as stored),
// for each orientation as the EXIF standard defines the 0th row and column.
void StoredPlace(int orientation, int w, int h, int x, int y, int* sx, int* sy) {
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

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
    return true;
}

// Checks each block's centre of the picture read against the stored blocks
// placed as the orientation says.
void ExpectUpright(HDIB d, int orientation) {
    ASSERT_NE(d, nullptr);
    const bool side = orientation >= 5;
    ASSERT_EQ(DibWidth(d), (side ? kRows : kCols) * kBlock);
    ASSERT_EQ(DibHeight(d), (side ? kCols : kRows) * kBlock);
    for (int by = 0; by < (side ? kCols : kRows); ++by)
        for (int bx = 0; bx < (side ? kRows : kCols); ++bx) {
            int sx = 0, sy = 0;
            StoredPlace(orientation, kCols, kRows, bx, by, &sx, &sy);
            const uint32_t got = Px(d, bx * kBlock + kBlock / 2, by * kBlock + kBlock / 2);
            EXPECT_TRUE(Near(got, kBlockColours[sy][sx], 12))
                << "orientation " << orientation << " block " << bx << "," << by << ": " << std::hex
                << got;
        }
}

// `rgb` holds one sample a pixel when `grey`.
std::vector<uint8_t> PngWithChunks(int w, int h, const std::vector<uint8_t>& rgb,
                                   const std::vector<uint8_t>* exif,
                                   const std::vector<uint8_t>* icc, bool exifAfterPixels = false,
                                   bool grey = false) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (icc) png_set_iCCP(png, info, "test", 0, icc->data(), png_uint_32(icc->size()));
    if (exif && !exifAfterPixels)
        png_set_eXIf_1(png, info, png_uint_32(exif->size()), const_cast<uint8_t*>(exif->data()));
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgb.data() + size_t(y) * w * (grey ? 1 : 3));
    if (exif && exifAfterPixels)
        png_set_eXIf_1(png, info, png_uint_32(exif->size()), const_cast<uint8_t*>(exif->data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST_F(RecordedLook, EveryOrientationComesUpright) {
    const std::vector<uint8_t> rgb = BlocksRgb();
    const int w = kCols * kBlock, h = kRows * kBlock;
    for (int o = 1; o <= 8; ++o) {
        // Odd values in Motorola order, even in Intel order.
        const std::vector<uint8_t> exif = ExifBlock(o % 2 == 1, 0x0112, 3, 1, uint16_t(o));
        const std::string jpg = folder.File("o" + std::to_string(o) + ".jpg");
        WriteBytes(jpg, Jpeg(w, h, 3, rgb, {{JPEG_APP0 + 1, App1(exif)}}));
        DibPtr j(ReadPictureFile(jpg.c_str()));
        ExpectUpright(j.get(), o);
        int rw = 0, rh = 0;
        ASSERT_TRUE(ReadJpegSize(jpg.c_str(), &rw, &rh));
        EXPECT_EQ(rw, DibWidth(j.get()));
        EXPECT_EQ(rh, DibHeight(j.get()));
        // The reduced decode is turned as well.
        DibPtr half(ReadJpegFileScaled(jpg.c_str(), 2));
        ASSERT_NE(half, nullptr);
        EXPECT_EQ(DibWidth(half.get()), rw / 2);

        const std::string png = folder.File("o" + std::to_string(o) + ".png");
        WriteBytes(png, PngWithChunks(w, h, rgb, &exif, nullptr, o == 6));
        DibPtr p(ReadPictureFile(png.c_str()));
        ExpectUpright(p.get(), o);
    }
}

TEST_F(RecordedLook, IgnoredOrientationReadsAsStored) {
    const std::vector<uint8_t> exif = ExifBlock(false, 0x0112, 3, 1, 6);
    const std::string jpg = folder.File("six.jpg");
    WriteBytes(jpg,
               Jpeg(kCols * kBlock, kRows * kBlock, 3, BlocksRgb(), {{JPEG_APP0 + 1, App1(exif)}}));
    const ReadOptions asStored{false, true};
    DibPtr j(ReadPictureFile(jpg.c_str(), asStored));
    ExpectUpright(j.get(), 1);
    int rw = 0, rh = 0;
    ASSERT_TRUE(ReadJpegSize(jpg.c_str(), &rw, &rh, asStored));
    EXPECT_EQ(rw, kCols * kBlock);
}

TEST_F(RecordedLook, DamagedExifMeansNoOrientation) {
    const struct {
        const char* what;
        std::vector<uint8_t> app1;
    } cases[] = {
        {"value out of range", App1(ExifBlock(false, 0x0112, 3, 1, 9))},
        {"value zero", App1(ExifBlock(true, 0x0112, 3, 1, 0))},
        {"wrong type", App1(ExifBlock(false, 0x0112, 4, 1, 6))},
        {"two values", App1(ExifBlock(false, 0x0112, 3, 2, 6))},
        {"IFD beyond the block", App1(ExifBlock(false, 0x0112, 3, 1, 6, 0xFFFFFF00u))},
        {"IFD inside the header", App1(ExifBlock(true, 0x0112, 3, 1, 6, 2))},
        {"header only", {'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}},
        {"not TIFF", {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 42, 0, 8, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        const std::string jpg = folder.File("bad.jpg");
        WriteBytes(jpg,
                   Jpeg(kCols * kBlock, kRows * kBlock, 3, BlocksRgb(), {{JPEG_APP0 + 1, c.app1}}));
        DibPtr j(ReadPictureFile(jpg.c_str()));
        SCOPED_TRACE(c.what);
        ExpectUpright(j.get(), 1);
    }
}

namespace {

// A wide-gamut RGB profile made by lcms: Adobe RGB (1998) primaries, D65,
// gamma 563/256.
// The profile's bytes; the profile is closed.
std::vector<uint8_t> SaveProfile(cmsHPROFILE p) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

std::vector<uint8_t> WideGamutProfile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return SaveProfile(p);
}

std::vector<uint8_t> LinearGreyProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    return SaveProfile(p);
}

// sRGB samples turned into the profile's samples, as a camera set to that
// space would have stored them.
std::vector<uint8_t> FromSrgb(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& icc) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE wide = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_RGB_8, wide, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<uint8_t> out(rgb.size());
    cmsDoTransform(t, rgb.data(), out.data(), cmsUInt32Number(rgb.size() / 3));
    cmsDeleteTransform(t);
    cmsCloseProfile(wide);
    cmsCloseProfile(srgb);
    return out;
}

// APP2 ICC_PROFILE markers of `parts` chunks, given in reverse order: the
// reader must join them by their sequence numbers.
std::vector<Marker> IccMarkers(const std::vector<uint8_t>& icc, int parts) {
    std::vector<Marker> markers;
    const size_t step = (icc.size() + parts - 1) / parts;
    for (int i = parts - 1; i >= 0; --i) {
        std::vector<uint8_t> d = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        d.push_back(uint8_t(i + 1));
        d.push_back(uint8_t(parts));
        const size_t from = size_t(i) * step, to = std::min(icc.size(), from + step);
        d.insert(d.end(), icc.begin() + long(from), icc.begin() + long(to));
        markers.push_back({JPEG_APP0 + 2, d});
    }
    return markers;
}

// Saturated and mid colours, 8 x 8 blocks of each so JPEG keeps them flat.
const uint32_t kPalette[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xC08040,
                             0x40A0C0, 0x808080, 0x20FF80, 0xF0E0D0};
constexpr int kPaletteCount = int(std::size(kPalette));

std::vector<uint8_t> PaletteRgb() {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kPaletteCount * kBlock; ++x) {
            const uint32_t c = kPalette[x / kBlock];
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    return rgb;
}

int WorstBlockError(HDIB d) {
    int worst = 0;
    for (int i = 0; i < kPaletteCount; ++i) {
        const uint32_t got = Px(d, i * kBlock + kBlock / 2, kBlock / 2);
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int(got >> s & 0xFF) - int(kPalette[i] >> s & 0xFF)));
    }
    return worst;
}

} // namespace

TEST_F(RecordedLook, WideGamutPictureReadsBackToItsSrgbColours) {
    const std::vector<uint8_t> icc = WideGamutProfile();
    const std::vector<uint8_t> wide = FromSrgb(PaletteRgb(), icc);
    const int w = kPaletteCount * kBlock, h = kBlock;
    const std::string png = folder.File("wide.png"), jpg = folder.File("wide.jpg");
    WriteBytes(png, PngWithChunks(w, h, wide, nullptr, &icc));
    WriteBytes(jpg, Jpeg(w, h, 3, wide, IccMarkers(icc, 3)));
    for (const std::string& path : {png, jpg}) {
        SCOPED_TRACE(path);
        DibPtr applied(ReadPictureFile(path.c_str()));
        ASSERT_NE(applied, nullptr);
        // Clipping to sRGB makes saturated primaries come back a step off.
        EXPECT_LE(WorstBlockError(applied.get()), 4);
        DibPtr ignored(ReadPictureFile(path.c_str(), ReadOptions{true, false}));
        ASSERT_NE(ignored, nullptr);
        EXPECT_GT(WorstBlockError(ignored.get()), 20);
    }
}

TEST_F(RecordedLook, GreyProfileOnGreyPictures) {
    // Linear grey 128 is sRGB 188.
    const std::vector<uint8_t> icc = LinearGreyProfile();
    const std::vector<uint8_t> grey(16 * 8, 128);
    const std::string jpg = folder.File("grey.jpg"), png = folder.File("grey.png");
    WriteBytes(jpg, Jpeg(16, 8, 1, grey, IccMarkers(icc, 1)));
    WriteBytes(png, PngWithChunks(16, 8, grey, nullptr, &icc, false, true));
    for (const std::string& path : {jpg, png}) {
        SCOPED_TRACE(path);
        DibPtr d(ReadPictureFile(path.c_str()));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(Near(Px(d.get(), 4, 4), 0xBCBCBC, 2)) << std::hex << Px(d.get(), 4, 4);
    }
}

// A profile over the cost limits is read as no profile: the first matrix of
// the chain swaps red and blue, so whether it was applied shows.
TEST_F(RecordedLook, ProfileOverTheCostLimitsIsIgnored) {
    const uint32_t most = kIccProfileLimits.processElements;
    const std::vector<uint8_t> rgb = PaletteRgb();
    const int w = kPaletteCount * kBlock, h = kBlock;
    for (const uint32_t matrices : {most, most + 1}) {
        const std::vector<uint8_t> icc =
            icctest::MatrixChainProfile(matrices, icctest::SwappedSrgbToXyzD50());
        const std::string png = folder.File("chain.png"), jpg = folder.File("chain.jpg");
        WriteBytes(png, PngWithChunks(w, h, rgb, nullptr, &icc));
        WriteBytes(jpg, Jpeg(w, h, 3, rgb, IccMarkers(icc, 1)));
        for (const std::string& path : {png, jpg}) {
            SCOPED_TRACE(path + " with " + std::to_string(matrices) + " matrices");
            DibPtr d(ReadPictureFile(path.c_str()));
            ASSERT_NE(d, nullptr);
            // Pure red (the first block) stays red, or comes out blue.
            const uint32_t red = Px(d.get(), kBlock / 2, kBlock / 2);
            EXPECT_TRUE(Near(red, matrices > most ? 0xFF0000 : 0x0000FF, 8)) << std::hex << red;
        }
    }
}

TEST_F(RecordedLook, RefusedProfileReadsAsToday) {
    std::vector<uint8_t> truncated = WideGamutProfile();
    truncated.resize(200);
    std::vector<uint8_t> noTags = WideGamutProfile();
    std::fill(noTags.begin() + 128, noTags.end(), 0);
    const std::vector<uint8_t> junk(300, 0xEE);
    const std::vector<uint8_t> rgb = PaletteRgb();
    const int w = kPaletteCount * kBlock, h = kBlock;
    const std::string plain = folder.File("plain.jpg");
    WriteBytes(plain, Jpeg(w, h, 3, rgb, {}));
    DibPtr today(ReadPictureFile(plain.c_str()));
    ASSERT_NE(today, nullptr);
    const struct {
        const char* what;
        std::vector<Marker> markers;
    } cases[] = {
        {"truncated", IccMarkers(truncated, 1)},
        {"no tags", IccMarkers(noTags, 2)},
        {"grey profile on a colour picture", IccMarkers(LinearGreyProfile(), 1)},
        {"junk", IccMarkers(junk, 1)},
        {"a chunk missing", {IccMarkers(WideGamutProfile(), 3)[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string jpg = folder.File("bad.jpg");
        WriteBytes(jpg, Jpeg(w, h, 3, rgb, c.markers));
        DibPtr d(ReadPictureFile(jpg.c_str()));
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(DibBlockSize(d.get()), DibBlockSize(today.get()));
        EXPECT_EQ(std::memcmp(d.get(), today.get(), DibBlockSize(d.get())), 0);
    }
}

namespace {

// A CMYK profile whose darkest ink is a dark grey (L* 20), as on newsprint,
// on a paper whiter than nothing: its media white is a warm, darker white.
// The colorimetric table (A2B1) is what relative colorimetric uses; the
// perceptual one (A2B0) is deliberately unlike it, with a red cast.
std::vector<uint8_t> RaisedBlackCmykProfile() {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    // A colour-space profile: lcms finds its black point from the darkest
    // ink through the table itself.
    cmsSetDeviceClass(p, cmsSigColorSpaceClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    // L* falls from `paper` by `inkDepth` as the ink grows; `a` tints it.
    struct Tone {
        double paper, inkDepth, a;
    };
    auto table = [](Tone tone) {
        cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 2, 4, 3, nullptr);
        cmsStageSampleCLut16bit(
            clut,
            [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> int {
                const Tone& t = *static_cast<const Tone*>(cargo);
                const double ink = (in[0] + in[1] + in[2] + 2.0 * in[3]) / (5.0 * 65535.0);
                const cmsCIELab lab = {t.paper - t.inkDepth * ink, t.a, 0};
                cmsFloat2LabEncoded(out, &lab);
                return 1;
            },
            &tone, 0);
        // lcms writes a v4 table only with curves on both sides of it.
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
        cmsPipelineInsertStage(lut, cmsAT_END, clut);
        cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        return lut;
    };
    cmsPipeline* colorimetric = table(Tone{100, 80, 0});
    cmsPipeline* perceptual = table(Tone{90, 50, 30});
    cmsWriteTag(p, cmsSigAToB1Tag, colorimetric);
    cmsWriteTag(p, cmsSigAToB0Tag, perceptual);
    const cmsCIEXYZ paper = {0.80, 0.82, 0.55};
    cmsWriteTag(p, cmsSigMediaWhitePointTag, &paper);
    cmsPipelineFree(colorimetric);
    cmsPipelineFree(perceptual);
    return SaveProfile(p);
}

} // namespace

// Relative colorimetric with black-point compensation: the paper shows as
// white and the darkest ink as black, so a CMYK picture keeps its whole
// range. Absolute colorimetric would show the paper's tint, the perceptual
// table its cast, and without compensation the black stays a grey.
TEST_F(RecordedLook, CmykProfileMapsPaperToWhiteAndFullInkToBlack) {
    const std::vector<uint8_t> icc = RaisedBlackCmykProfile();
    // No ink, every ink at full, and black alone at half (inverted samples).
    const uint8_t blocks[3][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 255, 255, 128}};
    const int w = 3 * kBlock, h = kBlock;
    std::vector<uint8_t> cmyk;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cmyk.insert(cmyk.end(), blocks[x / kBlock], blocks[x / kBlock] + 4);
    const std::string jpg = folder.File("cmyk.jpg");
    WriteBytes(jpg, Jpeg(w, h, 4, cmyk, IccMarkers(icc, 1)));
    DibPtr dib(ReadPictureFile(jpg.c_str()));
    ASSERT_NE(dib, nullptr);
    auto near = [](uint32_t got, uint32_t want) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int(got >> s & 0xFF) - int(want >> s & 0xFF)) > 3) return false;
        return true;
    };
    EXPECT_PRED2(near, Px(dib.get(), kBlock / 2, h / 2), 0xFFFFFFu);
    // Half black is L* 84 in the table, 80 once the black is moved to 0: a
    // light grey where the profile-less reading gives 127.
    EXPECT_PRED2(near, Px(dib.get(), 2 * kBlock + kBlock / 2, h / 2), 0xD0D0D0u);
    EXPECT_PRED2(near, Px(dib.get(), kBlock + kBlock / 2, h / 2), 0x000000u);
}
