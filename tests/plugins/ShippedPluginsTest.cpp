// The plug-ins the project ships, read as the application reads them: through
// thePluginHost filled from the PlugIn folder.
#include "../image/IccTestProfiles.h"
#include "../image/PictureFiles.h"
#include "../image/TestDibs.h"
#include "PluginFixtures.h"
#include "PluginTestFolder.h"
#include "image/IccProfileCost.h"
#include "image/ReadPicture.h"
#include "plugins/SusiePluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <lcms2.h>

namespace {

std::string Fixture(const char* name) {
    return std::string(QMARU_FIXTURES) + "/" + name;
}

HDIB Open(const std::string& path, ReadOptions options = {}) {
    return ReadPictureFile(path.c_str(), options);
}

class ShippedPlugins : public ::testing::Test {
  protected:
    // Once for the whole program, which other suites share.
    static void SetUpTestSuite() {
        if (thePluginHost.GetCount() == 0) LoadPluginFolder(QMARU_PLUGIN_DIR);
    }
};

TEST_F(ShippedPlugins, FilterListsTheirFormats) {
    EXPECT_EQ(thePluginHost.GetCount(), 4);
    EXPECT_EQ(g_strPluginFilter,
              "全Susieプラグイン対応画像|*.gif;*.heic;*.heif;*.avif;*.tif;*.tiff;*.webp|"
              "GIF 画像 (*.gif)|*.gif|HEIF・AVIF 画像 (*.heic;*.heif;*.avif)|*.heic;*.heif;*.avif|"
              "TIFF 画像 (*.tif;*.tiff)|*.tif;*.tiff|WebP 画像 (*.webp)|*.webp|");
}

TEST_F(ShippedPlugins, FixturesOpenWithTheirPixels) {
    constexpr uint32_t kBg = 0x0A141E; // the GIF's background colour
    struct Case {
        const char* file;
        int width, height;
        std::vector<uint32_t> pixels; // top row first
    };
    std::vector<Case> cases = {
        // The 3x2 frame sits at (1, 1) of a 5x4 screen; index 2 is transparent.
        {"frame-on-screen.gif", 5, 4, {kBg,      kBg, kBg, kBg, kBg, kBg,      0xFF0000,
                                       0x00FF00, kBg, kBg, kBg, kBg, 0x00FF00, 0xFF0000,
                                       kBg,      kBg, kBg, kBg, kBg, kBg}},
        {"rgb-lzw.tif", 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020}},
        // Transparent pixels come out white.
        {"alpha-zip.tif", 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020}},
        {"alpha-lossless.webp", 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020}},
    };
    std::vector<uint32_t> rows; // row r holds (30r, 0, 255 - 30r) and (30r, 255, 0)
    for (uint32_t r = 0; r < 9; ++r)
        rows.insert(rows.end(), {30 * r << 16 | (255 - 30 * r), 30 * r << 16 | 0xFF00});
    cases.push_back({"rows-interlaced.gif", 2, 9, rows});
    for (const auto& c : cases) {
        DibPtr dib(Open(Fixture(c.file)));
        ASSERT_TRUE(dib) << c.file;
        EXPECT_EQ(DibBitCount(dib.get()), 24);
        ASSERT_EQ(DibWidth(dib.get()), c.width) << c.file;
        ASSERT_EQ(DibHeight(dib.get()), c.height) << c.file;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(Px(dib.get(), x, y), c.pixels[size_t(y * c.width + x)])
                    << c.file << " at " << x << "," << y;
    }
}

// Browsers and phones save pictures under names that lie about them: the
// plug-ins judge the content, whatever the name says.
TEST_F(ShippedPlugins, MisnamedFilesOpen) {
    const struct {
        const char* fixture;
        const char* as;
        int width, height;
    } cases[] = {
        {"alpha-lossless.webp", "photo.jpg", 3, 2}, {"blocks.heic", "IMG_0001.jpg", 0, 0},
        {"frame-on-screen.gif", "download", 5, 4},  {"rgb-lzw.tif", "scan.png", 3, 2},
        {"blocks-10bit.avif", "photo.heic", 0, 0},
    };
    TestFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        std::ifstream in(Fixture(c.fixture), std::ios::binary);
        dir.Write(c.as, std::string((std::istreambuf_iterator<char>(in)), {}));
        DibPtr misnamed(Open(dir / c.as));
        DibPtr named(Open(Fixture(c.fixture)));
        ASSERT_TRUE(misnamed);
        ASSERT_TRUE(named);
        ASSERT_EQ(DibBlockSize(misnamed.get()), DibBlockSize(named.get()));
        EXPECT_EQ(std::memcmp(misnamed.get(), named.get(), DibBlockSize(named.get())), 0);
        if (c.width) {
            EXPECT_EQ(DibWidth(misnamed.get()), c.width);
        }
        if (c.height) {
            EXPECT_EQ(DibHeight(misnamed.get()), c.height);
        }
    }
}

// Every cut of a fixture, and every single-byte change of it, handed to the
// plug-in's decoder in memory, gives a picture or none, never a crash (the
// sanitizer run watches the reads).
HDIB DecodeInMemory(const CSusiePlugin& p, const std::string& bytes) {
    HLOCAL info = nullptr, bits = nullptr;
    if (p.m_pGetPicture(bytes.data(), long(bytes.size()), SPI_INPUT_MEMORY, &info, &bits, nullptr,
                        0) != SPI_ALL_RIGHT)
        return nullptr;
    HDIB dib = DibFromPackedDib(LocalLock(info), LocalSize(info), LocalLock(bits), LocalSize(bits));
    LocalFree(info);
    LocalFree(bits);
    return dib;
}

TEST_F(ShippedPlugins, DamagedFilesAreSafe) {
    const struct {
        const char* file;
        int plugin;  // list index: by name qmgif, qmheif, qmtiff, qmwebp
        size_t step; // every step-th byte: each HEIF decode sets up a whole codec
    } cases[] = {{"frame-on-screen.gif", 0, 1}, {"rgb-lzw.tif", 2, 1},
                 {"alpha-zip.tif", 2, 1},       {"alpha-lossless.webp", 3, 1},
                 {"rows-interlaced.gif", 0, 1}, {"sideways.heic", 1, 13},
                 {"blocks-10bit.avif", 1, 13}};
    TestFolder dir;
    for (const auto& c : cases) {
        std::ifstream in(Fixture(c.file), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty()) << c.file;
        const CSusiePlugin& p = thePluginHost.GetAt(c.plugin);
        DibPtr whole(DecodeInMemory(p, bytes));
        EXPECT_TRUE(whole) << c.file;
        for (size_t n = 0; n < bytes.size(); n += c.step) {
            FreeDib(DecodeInMemory(p, bytes.substr(0, n)));
            for (char x : {char(0xFF), char(0x80), char(0x01)}) {
                std::string changed = bytes;
                changed[n] = char(changed[n] ^ x);
                FreeDib(DecodeInMemory(p, changed));
            }
        }
        const std::string ext = std::string(c.file).substr(std::string(c.file).rfind('.'));
        dir.Write("cut" + ext, bytes.substr(0, bytes.size() / 2));
        const PictureRead cut = ReadPictureFileWithReason((dir / ("cut" + ext)).c_str());
        EXPECT_EQ(cut.picture, nullptr) << c.file;
        EXPECT_EQ(cut.problem, PictureProblem::Damaged) << c.file;
    }
}

TEST_F(ShippedPlugins, TiledTiffOpensWithItsPixels) {
    TestFolder dir;
    ASSERT_TRUE(WriteTiledTiff(dir / "tiled.tif", 40, 20, 16)); // 3 x 2 tiles, cut at the edges
    DibPtr dib(Open(dir / "tiled.tif"));
    ASSERT_TRUE(dib);
    ASSERT_EQ(DibWidth(dib.get()), 40);
    ASSERT_EQ(DibHeight(dib.get()), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Px(dib.get(), x, y), uint32_t(5 * x) << 16 | uint32_t(7 * y) << 8 | 100)
                << x << "," << y;
}

// Files that claim much more than they hold end at their first error, or
// once nothing more of them can show, instead of being decoded to the end.
TEST_F(ShippedPlugins, DecodingEndsWhereThePictureDoes) {
    TestFolder dir;
    // 172 bytes claiming a 4096 x 4096 grey picture: the strip's first read fails.
    dir.Write("short.tif", TruncatedTiff(4096, 4096));
    EXPECT_EQ(Open(dir / "short.tif"), nullptr);

    // A 3000 x 3000 frame whose data is cut off after its first rows: on the
    // 4 x 3 screen only two rows of it show, and nothing after them is read.
    constexpr uint32_t kBg = 0x0A141E, kRed = 0xC80000;
    const struct {
        int left, top;
        std::vector<uint32_t> pixels;
    } frames[] = {
        {0, 1, {kBg, kBg, kBg, kBg, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}},
        {10, 0, std::vector<uint32_t>(12, kBg)}, // beside the screen: nothing decoded
    };
    for (const auto& f : frames) {
        const std::string bytes = GifWithLargeFrame(dir / "big.gif", f.left, f.top, 3000, 3000);
        ASSERT_FALSE(bytes.empty());
        dir.Write("cut.gif", bytes);
        DibPtr dib(Open(dir / "cut.gif"));
        ASSERT_TRUE(dib) << f.left;
        ASSERT_EQ(DibWidth(dib.get()), 4);
        ASSERT_EQ(DibHeight(dib.get()), 3);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(Px(dib.get(), i % 4, i / 4), f.pixels[size_t(i)]) << f.left << " at " << i;
    }

    // Lossless WebP is held whole inside libwebp too: a few dozen bytes may
    // claim 16383 x 16383; such a picture beyond 64 million pixels is refused.
    dir.Write("flat.webp", FlatLosslessWebp(300, 200, 1, 2, 3));
    DibPtr flat(Open(dir / "flat.webp"));
    ASSERT_TRUE(flat);
    EXPECT_EQ(Px(flat.get(), 299, 199), 0x010203u);
    const std::string huge = FlatLosslessWebp(16383, 16383, 1, 2, 3);
    EXPECT_LE(huge.size(), 40u);
    dir.Write("huge.webp", huge);
    EXPECT_EQ(Open(dir / "huge.webp"), nullptr);
}

// The 3 x 2 blocks of 16 x 16 pixels the HEIF fixtures hold (see
// fixtures/README.md), each block's colour checked at its centre.
const uint32_t kBlocks[2][3] = {{0xE01010, 0x10E010, 0x1010E0}, {0xE0E010, 0x10E0E0, 0x101010}};

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
    return true;
}

TEST_F(ShippedPlugins, HeifPicturesOpenUprightWithTheirColours) {
    for (const char* file : {"blocks.heic", "sideways.heic", "blocks-10bit.avif"}) {
        SCOPED_TRACE(file);
        DibPtr dib(Open(Fixture(file)));
        ASSERT_TRUE(dib);
        ASSERT_EQ(DibWidth(dib.get()), 48);
        ASSERT_EQ(DibHeight(dib.get()), 32);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 3; ++bx)
                EXPECT_TRUE(Near(Px(dib.get(), bx * 16 + 8, by * 16 + 8), kBlocks[by][bx], 12))
                    << bx << "," << by << ": " << std::hex
                    << Px(dib.get(), bx * 16 + 8, by * 16 + 8);
    }
    // As stored, the sideways one lies on its side: the upright top left is
    // at its bottom left.
    DibPtr stored(Open(Fixture("sideways.heic"), ReadOptions{false, true}));
    ASSERT_TRUE(stored);
    ASSERT_EQ(DibWidth(stored.get()), 32);
    ASSERT_EQ(DibHeight(stored.get()), 48);
    EXPECT_TRUE(Near(Px(stored.get(), 8, 40), kBlocks[0][0], 12));
}

// Reserved colour primaries in the nclx box: libheif answers with an error
// and a record that must still be freed (the sanitizer build sees a leak);
// the picture reads as sRGB.
TEST_F(ShippedPlugins, HeifWithReservedPrimariesReadsAsStored) {
    std::vector<uint8_t> avif = ReadBytes(Fixture("blocks-10bit.avif"));
    const auto colr =
        std::search(avif.begin(), avif.end(), std::begin("colrnclx"), std::end("colrnclx") - 1);
    ASSERT_NE(colr, avif.end());
    colr[9] = 3; // colour_primaries, low byte: 3 is reserved
    TestFolder dir;
    WriteBytes(dir / "reserved.avif", avif);
    DibPtr dib(Open(dir / "reserved.avif"));
    ASSERT_TRUE(dib);
    EXPECT_TRUE(Near(Px(dib.get(), 8, 8), kBlocks[0][0], 12)) << std::hex << Px(dib.get(), 8, 8);
}

TEST_F(ShippedPlugins, TiffOrientationTagIsApplied) {
    // Stored 3 x 2 blocks of 8 x 8; each orientation places them as EXIF does.
    const int w = 24, h = 16;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = kBlocks[y / 8][x / 8];
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    // Where each orientation puts the stored top-left and top-right blocks,
    // as block positions in the upright picture.
    const struct {
        int orientation;
        int topLeftX, topLeftY, topRightX, topRightY;
    } cases[] = {{0, 0, 0, 2, 0}, {1, 0, 0, 2, 0}, {2, 2, 0, 0, 0},
                 {3, 2, 1, 0, 1}, {4, 0, 1, 2, 1}, {5, 0, 0, 0, 2},
                 {6, 1, 0, 1, 2}, {7, 1, 2, 1, 0}, {8, 0, 2, 0, 0}};
    TestFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        ASSERT_TRUE(WriteOrientedTiff(dir / "o.tif", w, h, rgb, c.orientation));
        DibPtr dib(Open(dir / "o.tif"));
        ASSERT_TRUE(dib);
        const bool side = c.orientation >= 5;
        ASSERT_EQ(DibWidth(dib.get()), side ? h : w);
        EXPECT_TRUE(Near(Px(dib.get(), c.topLeftX * 8 + 4, c.topLeftY * 8 + 4), kBlocks[0][0], 0));
        EXPECT_TRUE(
            Near(Px(dib.get(), c.topRightX * 8 + 4, c.topRightY * 8 + 4), kBlocks[0][2], 0));
    }
    ASSERT_TRUE(WriteOrientedTiff(dir / "o.tif", w, h, rgb, 6));
    DibPtr stored(Open(dir / "o.tif", ReadOptions{false, true}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(DibWidth(stored.get()), w);
    EXPECT_EQ(Px(stored.get(), 20, 4), kBlocks[0][2]);
}

// Grey files take a grey profile as lcms reads it; an RGB profile over the
// cost limits is read as none (its first matrix swaps red and blue, so
// whether it was applied shows).
TEST_F(ShippedPlugins, TiffProfilesFitTheirSamples) {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    cmsFreeToneCurve(linear);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t =
        cmsCreateTransform(grey, TYPE_GRAY_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uint8_t level = 100;
    uint8_t expected[3] = {};
    cmsDoTransform(t, &level, expected, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(grey, nullptr, &size);
    std::vector<uint8_t> greyIcc(size);
    cmsSaveProfileToMem(grey, greyIcc.data(), &size);
    cmsCloseProfile(grey);

    TestFolder dir;
    ASSERT_TRUE(
        WriteTiffWithProfile(dir / "grey.tif", 8, 8, 1, std::vector<uint8_t>(64, level), greyIcc));
    DibPtr g(Open(dir / "grey.tif"));
    ASSERT_TRUE(g);
    const uint32_t e = uint32_t(expected[0]) << 16 | uint32_t(expected[1]) << 8 | expected[2];
    EXPECT_TRUE(Near(Px(g.get(), 4, 4), e, 1)) << std::hex << Px(g.get(), 4, 4) << " " << e;

    std::vector<uint8_t> red;
    for (int i = 0; i < 64; ++i)
        red.insert(red.end(), {255, 0, 0});
    const uint32_t most = kIccProfileLimits.processElements;
    for (const uint32_t matrices : {most, most + 1}) {
        SCOPED_TRACE(matrices);
        ASSERT_TRUE(WriteTiffWithProfile(
            dir / "chain.tif", 8, 8, 3, red,
            icctest::MatrixChainProfile(matrices, icctest::SwappedSrgbToXyzD50())));
        DibPtr d(Open(dir / "chain.tif"));
        ASSERT_TRUE(d);
        EXPECT_TRUE(Near(Px(d.get(), 4, 4), matrices > most ? 0xFF0000 : 0x0000FF, 8))
            << std::hex << Px(d.get(), 4, 4);
    }
}

} // namespace
