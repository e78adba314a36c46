#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Four colours every depth can carry: black, red, green, blue (0xRRGGBB).
const uint32_t kColors[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr int kW = 5, kH = 3;

// Colour index of (x, y), top-down, in a picture of `colors` colours.
int IndexAt(int x, int y, int colors) {
    return (x + 2 * y + 1) % colors;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x), Put16(v, x >> 16);
}

struct BmpForm {
    const char* name;
    int bits;
    uint32_t compression = BI_RGB;
    bool topDown = false;
    bool core = false;      // 12-byte header, 3-byte colour entries
    bool fileHeader = true; // false: a bare DIB
    uint32_t headerSize = 40;
    uint32_t masks[3] = {0, 0, 0};
};

// One stored pixel of the picture's colour at (x, y) for direct-colour depths.
uint32_t StoredPixel(const BmpForm& f, uint32_t rgb) {
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (f.compression == BI_BITFIELDS) {
        uint32_t v = 0;
        const uint32_t c[3] = {r, g, b};
        for (int i = 0; i < 3; ++i) {
            uint32_t m = f.masks[i];
            int shift = __builtin_ctz(m);
            v |= ((c[i] * (m >> shift) + 127) / 255) << shift;
        }
        return v;
    }
    if (f.bits == 16) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    return rgb; // 24 and 32 bits: blue, green, red(, x) in memory order
}

std::vector<uint8_t> PixelRows(const BmpForm& f) {
    const int colors = f.bits == 1 ? 2 : 4;
    const size_t stride = size_t(DibStride(kW, f.bits));
    std::vector<uint8_t> rows;
    for (int i = 0; i < kH; ++i) {
        const int y = f.topDown ? i : kH - 1 - i;
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < kW; ++x) {
            const int index = IndexAt(x, y, colors);
            if (f.bits <= 8) {
                const int perByte = 8 / f.bits;
                row[size_t(x / perByte)] |= uint8_t(index << (8 - f.bits * (x % perByte + 1)));
            } else {
                uint32_t v = StoredPixel(f, kColors[index]);
                std::memcpy(&row[size_t(x) * (f.bits / 8)], &v, size_t(f.bits / 8));
            }
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    return rows;
}

std::vector<uint8_t> MakeBmp(const BmpForm& f, const std::vector<uint8_t>& pixels,
                             const std::vector<uint32_t>& table, int width = kW, int height = kH) {
    std::vector<uint8_t> info;
    if (f.core) {
        Put32(info, 12), Put16(info, uint32_t(width)), Put16(info, uint32_t(height));
        Put16(info, 1), Put16(info, uint32_t(f.bits));
    } else {
        Put32(info, f.headerSize), Put32(info, uint32_t(width));
        Put32(info, uint32_t(f.topDown ? -height : height));
        Put16(info, 1), Put16(info, uint32_t(f.bits)), Put32(info, f.compression);
        Put32(info, 0), Put32(info, 0), Put32(info, 0);
        Put32(info, uint32_t(table.size())), Put32(info, 0);
        // Masks sit after a 40-byte header or inside a longer one.
        if (f.compression == BI_BITFIELDS)
            for (uint32_t m : f.masks)
                Put32(info, m);
        info.resize(std::max<size_t>(info.size(), f.headerSize), 0);
    }
    for (uint32_t c : table) {
        info.push_back(uint8_t(c)), info.push_back(uint8_t(c >> 8));
        info.push_back(uint8_t(c >> 16));
        if (!f.core) info.push_back(0);
    }
    std::vector<uint8_t> file;
    if (f.fileHeader) {
        Put16(file, 0x4D42), Put32(file, uint32_t(14 + info.size() + pixels.size()));
        Put32(file, 0), Put32(file, uint32_t(14 + info.size()));
    }
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::vector<uint32_t> TableFor(int bits) {
    if (bits > 8) return {};
    return bits == 1 ? std::vector<uint32_t>{kColors[0], kColors[1]}
                     : std::vector<uint32_t>(kColors, kColors + 4);
}

HDIB ReadBytesAsBmp(const ScratchFolder& dir, const std::vector<uint8_t>& bytes) {
    WriteBytes(dir.File("picture.bmp"), bytes);
    return ReadPictureFile(dir.File("picture.bmp").c_str());
}

void ExpectIndexedPixels(HDIB dib, const std::vector<std::vector<int>>& rows) {
    ASSERT_TRUE(dib);
    ASSERT_EQ(DibHeight(dib), int(rows.size()));
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
            EXPECT_EQ(Px(dib, x, y), kColors[rows[size_t(y)][size_t(x)]]) << x << "," << y;
}

} // namespace

TEST(ReadBmp, EveryDepthAndHeaderKind) {
    const BmpForm forms[] = {
        {"1-bit", 1},
        {"4-bit", 4},
        {"8-bit", 8},
        {"16-bit 5-5-5", 16},
        {"24-bit", 24},
        {"32-bit", 32},
        {"24-bit top-down", 24, BI_RGB, true},
        {"8-bit top-down", 8, BI_RGB, true},
        {"8-bit core header", 8, BI_RGB, false, true},
        {"24-bit core header", 24, BI_RGB, false, true},
        {"4-bit bare DIB", 4, BI_RGB, false, false, false},
        {"16-bit 5-6-5 fields", 16, BI_BITFIELDS, false, false, true, 40, {0xF800, 0x07E0, 0x001F}},
        {"32-bit fields", 32, BI_BITFIELDS, false, false, true, 40, {0xFF0000, 0xFF00, 0xFF}},
        {"32-bit fields, V5 header, top-down",
         32,
         BI_BITFIELDS,
         true,
         false,
         true,
         124,
         {0xFF000000, 0xFF0000, 0xFF00}},
        {"24-bit V4 header", 24, BI_RGB, false, false, true, 108},
    };
    ScratchFolder dir;
    for (const BmpForm& f : forms) {
        SCOPED_TRACE(f.name);
        DibPtr dib(ReadBytesAsBmp(dir, MakeBmp(f, PixelRows(f), TableFor(f.bits))));
        ASSERT_TRUE(dib);
        ASSERT_EQ(DibBitCount(dib.get()), 24);
        ASSERT_EQ(DibWidth(dib.get()), kW);
        ASSERT_EQ(DibHeight(dib.get()), kH);
        const int colors = f.bits == 1 ? 2 : 4;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t want = kColors[IndexAt(x, y, colors)];
                // Plain 16-bit pixels widen by 8, without scaling up to 255.
                if (f.bits == 16 && f.compression == BI_RGB) want = want / 255 * 248;
                EXPECT_EQ(Px(dib.get(), x, y), want) << x << "," << y;
            }
    }
}

TEST(ReadBmp, RunLengthPixels) {
    ScratchFolder dir;
    const std::vector<uint32_t> table(kColors, kColors + 4);
    // Rows from the bottom: a run and an absolute run; a full-width run; a
    // delta that skips two pixels, one pixel, then the end of the picture.
    const std::vector<uint8_t> rle8 = {2, 1, 0, 3, 2, 3, 0, 0, 0, 0, 5,
                                       2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 1};
    DibPtr a(ReadBytesAsBmp(dir, MakeBmp({"rle8", 8, BI_RLE8}, rle8, table)));
    ExpectIndexedPixels(a.get(), {{0, 0, 3, 0, 0}, {2, 2, 2, 2, 2}, {1, 1, 2, 3, 0}});

    // Alternating nibbles in a run; three nibbles absolute, padded to a word.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 2, 0, 0, 1};
    DibPtr b(ReadBytesAsBmp(dir, MakeBmp({"rle4", 4, BI_RLE4}, rle4, table, 5, 2)));
    ExpectIndexedPixels(b.get(), {{3, 1, 2, 0, 0}, {1, 2, 1, 2, 1}});

    // Runs past the right edge, deltas past the top and data ending without
    // an end marker are clipped, never written outside the picture.
    const std::vector<uint8_t> wild = {255, 1, 0, 2, 200, 200, 0, 0, 9, 3};
    DibPtr c(ReadBytesAsBmp(dir, MakeBmp({"wild", 8, BI_RLE8}, wild, table)));
    ASSERT_TRUE(c);
    EXPECT_EQ(Px(c.get(), 4, 2), kColors[1]);
    EXPECT_EQ(Px(c.get(), 0, 0), kColors[0]);
}

TEST(ReadBmp, ShortFileLeavesTheRestBlack) {
    ScratchFolder dir;
    // Every stored pixel is index 1 (red); the table's entry 0 is not black,
    // so black can only come from the missing part.
    const BmpForm f{"8-bit", 8};
    const std::vector<uint32_t> table = {0x00FFFF, 0xFF0000};
    std::vector<uint8_t> rows(size_t(DibStride(kW, 8)) * kH, 1);
    std::vector<uint8_t> file = MakeBmp(f, rows, table);
    file.resize(file.size() - size_t(DibStride(kW, 8)) + 3); // top row: 3 pixels left
    DibPtr dib(ReadBytesAsBmp(dir, file));
    ExpectIndexedPixels(dib.get(), {{1, 1, 1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}});
    PictureRead read = ReadPictureFileWithReason(dir.File("picture.bmp").c_str());
    DibPtr again(read.picture);
    EXPECT_TRUE(read.partial);
}

TEST(ReadBmp, HostileHeadersGiveNull) {
    const std::vector<uint8_t> good = MakeBmp({"8-bit", 8}, PixelRows({"8-bit", 8}), TableFor(8));
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
        return v;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"shorter than a file header", {'B', 'M', 1, 2, 3}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"width 0", patched(18, {0, 0, 0, 0})},
        {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height 0", patched(22, {0, 0, 0, 0})},
        {"bit count 3", patched(28, {3, 0})},
        {"JPEG compression", patched(30, {4, 0, 0, 0})},
        {"RLE8 on 24 bits", patched(28, {24, 0, 1, 0, 0, 0})},
        // The file truly carries all 300 entries, so only the depth's limit
        // stands between them and a 256-entry table.
        {"300 colours for 8 bits",
         MakeBmp({"8-bit", 8}, PixelRows({"8-bit", 8}), std::vector<uint32_t>(300, 0x123456))},
        {"colour table past the end", patched(46, {0xF0, 0, 0, 0})},
        {"pixel offset past the end", patched(10, {0, 0, 1, 0})},
        {"header size 20", patched(14, {20, 0, 0, 0})},
        {"header size past the end", patched(14, {0, 0, 0, 1})},
        {"picture over 1 GiB", patched(18, {0x30, 0x75, 0, 0, 0x30, 0x75, 0, 0})},
    };
    ScratchFolder dir;
    const int before = OpenDescriptorCount();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DibPtr dib(ReadBytesAsBmp(dir, c.bytes));
        EXPECT_FALSE(dib);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// The cap is checked before anything is read at the size the picture will
// have once widened to 24 bits; a picture of another depth must also fit
// with its widened copy in the cap and 3/8 of it more. Caps in bytes of
// pixel array, for the 5 x 3 picture (24 bits: 48 bytes).
TEST(ReadBmp, SizeCapCountsTheWidenedPicture) {
    const struct {
        int bits;
        uint64_t cap;
        bool read;
    } cases[] = {
        {8, 47, false}, // 24 bytes as it is, 48 widened
        {8, 54, true},  // 24 + 48 = 54 + 18
        {4, 47, false}, {1, 47, false},  {24, 47, false},
        {24, 48, true}, {32, 79, false}, // 60 + 48 > 79 + 27
        {32, 80, true}, {16, 62, false}, // 36 + 48 > 62 + 21
        {16, 63, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        SCOPED_TRACE(c.cap);
        const BmpForm form{"cap", c.bits};
        std::vector<uint8_t> bytes = MakeBmp(form, PixelRows(form), TableFor(c.bits));
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_TRUE(f);
        DibPtr dib(ReadBmpStream(f, c.cap));
        std::fclose(f);
        EXPECT_EQ(bool(dib), c.read);
    }
}
