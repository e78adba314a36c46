// The plug-ins the project ships, read as the application reads them: through
// thePluginHost filled from the PlugIn folder.
#include "../image/TestDibs.h"
#include "PluginTestFolder.h"
#include "image/ReadPicture.h"
#include "plugins/SusiePluginHost.h"

#include <gtest/gtest.h>

namespace {

std::string Fixture(const char* name) {
    return std::string(QMARU_FIXTURES) + "/" + name;
}

HDIB Open(const std::string& path) {
    return ReadPictureFile(path.c_str());
}

class ShippedPlugins : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { LoadPluginFolder(QMARU_PLUGIN_DIR); }
};

TEST_F(ShippedPlugins, FilterListsTheirFormats) {
    EXPECT_EQ(thePluginHost.GetCount(), 3);
    EXPECT_EQ(g_strPluginFilter,
              "全Susieプラグイン対応画像|*.gif;*.tif;*.tiff;*.webp|GIF file (*.gif)|*.gif|"
              "TIFF file (*.tif;*.tiff)|*.tif;*.tiff|WebP file (*.webp)|*.webp|");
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
        int plugin; // list index: by name qmgif, qmtiff, qmwebp
    } cases[] = {{"frame-on-screen.gif", 0},
                 {"rgb-lzw.tif", 1},
                 {"alpha-zip.tif", 1},
                 {"alpha-lossless.webp", 2},
                 {"rows-interlaced.gif", 0}};
    TestFolder dir;
    for (const auto& c : cases) {
        std::ifstream in(Fixture(c.file), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty()) << c.file;
        const CSusiePlugin& p = thePluginHost.GetAt(c.plugin);
        DibPtr whole(DecodeInMemory(p, bytes));
        EXPECT_TRUE(whole) << c.file;
        for (size_t n = 0; n < bytes.size(); ++n) {
            FreeDib(DecodeInMemory(p, bytes.substr(0, n)));
            for (char x : {char(0xFF), char(0x80), char(0x01)}) {
                std::string changed = bytes;
                changed[n] = char(changed[n] ^ x);
                FreeDib(DecodeInMemory(p, changed));
            }
        }
        const std::string ext = std::string(c.file).substr(std::string(c.file).rfind('.'));
        dir.Write("cut" + ext, bytes.substr(0, bytes.size() / 2));
        EXPECT_EQ(Open(dir / ("cut" + ext)), nullptr) << c.file;
    }
}

} // namespace
