/*
 * Pins the byte layout of DIB blocks and the functions that build, address and convert them. A
 * block is a 40-byte header, then masks or a colour table, then rows padded to four bytes with the
 * bottom row first. The tests create small blocks, set header fields and bytes directly, and
 * compare offsets and bytes with values worked out by hand. Input comes from CreateDib, from
 * packed info with separate pixel bytes, and from BITMAP; bad requests must give nullptr.
 */
#include "image/Dib.h"
#include "image/DibPtr.h"
#include "platform/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A packed BITMAPINFO (header and table) for the DibFromPackedDib cases.
std::vector<uint8_t> Info(int bits, int w, int h, std::vector<RGBQUAD> table,
                          uint32_t compression = BI_RGB, uint32_t clrUsed = 0) {
    // A negative h marks rows given top-down, and clrUsed 0 means the full table for the depth.
    // For BI_BITFIELDS the table argument carries the three masks.
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = uint16_t(bits);
    bi.biCompression = compression;
    bi.biClrUsed = clrUsed;
    std::vector<uint8_t> v(40 + 4 * table.size());
    std::memcpy(v.data(), &bi, 40);
    // An empty vector may give a null pointer, which memcpy must not receive.
    if (!table.empty()) std::memcpy(v.data() + 40, table.data(), 4 * table.size());
    return v;
}

RGBQUAD Grey(uint8_t g) {
    return RGBQUAD{g, g, g, 0};
}

} // namespace

TEST(Dib, StrideRule) {
    // Rows are rounded up to whole 32-bit units: 9 pixels of 4 bits are 36 bits, so two units or 8
    // bytes.
    struct {
        int w, bits;
        int64_t stride;
    } cases[] = {{3, 24, 12}, {5, 24, 16}, {9, 4, 8}, {33, 1, 8},
                 {1, 32, 4},  {3, 16, 8},  {5, 2, 4}};
    for (auto c : cases)
        EXPECT_EQ(DibStride(c.w, c.bits), c.stride) << c.w << "x" << c.bits;
}

TEST(Dib, CreateDibLayouts) {
    struct {
        int bits, w, h;
        uint32_t sizeImage, clrUsed;
        // 40 plus 4 bytes per table entry: 40 + 64 = 104 for 4 bits, 40 + 1024 = 1064 for 8 bits.
        ptrdiff_t bitsOffset;
    } cases[] = {
        {24, 5, 3, 48, 0, 40},
        {4, 9, 2, 16, 16, 104},
        {8, 1, 1, 4, 256, 1064},
        {1, 33, 1, 8, 0, 48}, // 2-entry table by the colour-count rule
    };
    for (auto c : cases) {
        DibPtr d(CreateDib(c.bits, c.w, c.h));
        ASSERT_TRUE(d);
        const BITMAPINFOHEADER* h = DibHeader(d.get());
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biSizeImage, c.sizeImage);
        EXPECT_EQ(h->biClrUsed, c.clrUsed);
        EXPECT_EQ(DibBits(d.get()) - d.get(), c.bitsOffset);
        // The block has room for 256 table entries at each depth, 40 + 1024 bytes, even where the
        // pixels start earlier.
        EXPECT_EQ(DibBlockSize(d.get()), 1064u + c.sizeImage);
        for (uint32_t i = 0; i < c.sizeImage; ++i)
            ASSERT_EQ(DibBits(d.get())[i], 0);
    }
    DibPtr d4(CreateDib(4, 9, 2));
    EXPECT_EQ(std::memcmp(DibColorTable(d4.get()), kDefaultDibColors, 64), 0);
    DibPtr d8(CreateDib(8, 1, 1));
    const RGBQUAD* t = DibColorTable(d8.get());
    // The 8-bit table repeats the 16 default colours; the first, tenth and last of each group are
    // checked.
    for (int k = 0; k < 256; k += 16) {
        EXPECT_EQ(std::memcmp(&t[k], &kDefaultDibColors[0], 4), 0);
        EXPECT_EQ(t[k + 15].rgbRed, 255);
        EXPECT_EQ(t[k + 9].rgbRed, 255); // index 9 is red: table is B, G, R
        EXPECT_EQ(t[k + 9].rgbBlue, 0);
    }
}

TEST(Dib, CreateDibRefusesBadRequests) {
    EXPECT_EQ(CreateDib(24, 0, 5), nullptr);
    EXPECT_EQ(CreateDib(24, 5, -1), nullptr);
    EXPECT_EQ(CreateDib(7, 5, 5), nullptr);
    EXPECT_EQ(CreateDib(32, 32768, 32769), nullptr);           // just over 4 GiB of pixels
    EXPECT_EQ(CreateDib(24, 0x7FFFFFFF, 0x7FFFFFFF), nullptr); // would overflow 32 bits
    EXPECT_EQ(FreeDib(nullptr), 0);
    DibPtr d(CreateDib(24, 1, 1));
    // release() hands the block over, so DibPtr does not free it a second time.
    EXPECT_EQ(FreeDib(d.release()), 1);
}

TEST(Dib, CopyDibIsAByteCopy) {
    DibPtr d(CreateDib(8, 7, 3));
    // A changed byte tells a real copy from a newly created block.
    DibBits(d.get())[5] = 42;
    DibPtr c(CopyDib(d.get()));
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), d.get());
    // Must be an ASSERT: with unequal sizes the memcmp below could read past the copy.
    ASSERT_EQ(DibBlockSize(c.get()), DibBlockSize(d.get()));
    EXPECT_EQ(std::memcmp(c.get(), d.get(), DibBlockSize(d.get())), 0);
}

TEST(Dib, ColorCountAndBitfieldsOffset) {
    DibPtr d(CreateDib(32, 4, 4));
    DibHeader(d.get())->biCompression = BI_BITFIELDS;
    DibHeader(d.get())->biClrUsed = 7; // ignored for the pixel offset
    // Three 4-byte masks follow the header, so the pixels start at 40 + 12.
    EXPECT_EQ(DibBits(d.get()) - d.get(), 52);
    DibHeader(d.get())->biCompression = BI_RGB;
    EXPECT_EQ(DibColorCount(d.get()), 7);
    // Without the masks biClrUsed counts again: 7 entries take 28 bytes.
    EXPECT_EQ(DibBits(d.get()) - d.get(), 40 + 28);
}

TEST(Dib, PixelAddressing) {
    DibPtr d(CreateDib(24, 100, 50));
    // Coordinates are clamped to the picture: −5 becomes column 0 and 10000 the bottom row, which
    // is first in memory.
    EXPECT_EQ(DibPixelPtrTopDown(d.get(), -5, 10000), DibBits(d.get()));
    EXPECT_EQ(DibPixelPtrTopDown(d.get(), 0, 0), DibPixelPtr(d.get(), 0, 49));
    EXPECT_EQ(DibPixelPtrTopDown(d.get(), 1000, -3), DibPixelPtr(d.get(), 99, 49));
    // A row of 100 pixels takes 300 bytes, and column 2 starts 6 bytes in.
    EXPECT_EQ(DibPixelPtr(d.get(), 2, 1) - DibBits(d.get()), 300 + 6);
    uint8_t* p = DibPixelPtrTopDown(d.get(), 3, 4);
    p[0] = 1, p[1] = 2, p[2] = 3;
    uint8_t out[3];
    DibGetPixel24(d.get(), 3, 4, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    DibPtr d4(CreateDib(4, 9, 2));
    // Two pixels share a byte, so column 3 is in byte 1 of its row; rows are 8 bytes apart.
    EXPECT_EQ(DibPixelPtr(d4.get(), 3, 1) - DibBits(d4.get()), 8 + 1);
}

TEST(Dib, ConvertDibTo24) {
    // 16-bit 5-5-5 words; bit 15 is ignored.
    DibPtr d16(CreateDib(16, 3, 1));
    // White, red, and blue with bit 15 set. Five bits are shifted up by three with no refill, so
    // 31 becomes 248 and not 255.
    const uint16_t words[3] = {0x7FFF, 0x7C00, 0x801F};
    std::memcpy(DibBits(d16.get()), words, 6);
    DibPtr w16(ConvertDibTo24(d16.get()));
    ASSERT_TRUE(w16);
    const uint8_t* p = DibBits(w16.get());
    const uint8_t want16[9] = {248, 248, 248, 0, 0, 248, 248, 0, 0};
    EXPECT_EQ(std::memcmp(p, want16, 9), 0);

    // 4-bit: 0x12 0x30 are entries 1, 2, 3.
    DibPtr d4(CreateDib(4, 3, 1));
    DibBits(d4.get())[0] = 0x12;
    DibBits(d4.get())[1] = 0x30;
    DibPtr w4(ConvertDibTo24(d4.get()));
    p = DibBits(w4.get());
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(p[3 * x + 0], kDefaultDibColors[x + 1].rgbBlue);
        EXPECT_EQ(p[3 * x + 2], kDefaultDibColors[x + 1].rgbRed);
    }

    // 8-bit with a short table: an index past it is black, not foreign memory.
    DibPtr d8(CreateDib(8, 2, 1));
    // Must come before the pixels are written: a table of 4 entries moves the pixel start from
    // 1064 to 56, and DibBits follows it.
    DibHeader(d8.get())->biClrUsed = 4;
    DibColorTable(d8.get())[3] = RGBQUAD{10, 20, 30, 0};
    DibBits(d8.get())[0] = 3;
    DibBits(d8.get())[1] = 200;
    DibPtr w8(ConvertDibTo24(d8.get()));
    const uint8_t want8[6] = {10, 20, 30, 0, 0, 0};
    EXPECT_EQ(std::memcmp(DibBits(w8.get()), want8, 6), 0);

    // 32-bit: byte 3 dropped; 1-bit: bit 7 is the leftmost pixel.
    DibPtr d32(CreateDib(32, 1, 1));
    const uint8_t px[4] = {1, 2, 3, 99};
    std::memcpy(DibBits(d32.get()), px, 4);
    DibPtr w32(ConvertDibTo24(d32.get()));
    EXPECT_EQ(std::memcmp(DibBits(w32.get()), px, 3), 0);
    DibPtr d1(CreateDib(1, 3, 1));
    DibColorTable(d1.get())[1] = RGBQUAD{255, 255, 255, 0};
    // Only bit 6 is set, so the middle pixel alone takes entry 1, white.
    DibBits(d1.get())[0] = 0x40;
    DibPtr w1(ConvertDibTo24(d1.get()));
    EXPECT_EQ(DibBits(w1.get())[0], 0);
    EXPECT_EQ(DibBits(w1.get())[3], 255);
    EXPECT_EQ(DibBits(w1.get())[6], 0);
}

TEST(Dib, DibFromPackedDibReadsLowDepths) {
    // 2-bit, width 5: 0x1B holds indices 0, 1, 2, 3; the fifth is bits 7-6 of byte 2.
    auto info = Info(2, 5, 1, {Grey(0), Grey(10), Grey(20), Grey(30)});
    const uint8_t row[4] = {0x1B, 0x80, 0, 0};
    DibPtr d(DibFromPackedDib(info.data(), info.size(), row, sizeof row));
    ASSERT_TRUE(d);
    // Palette pictures come back expanded to 24 bits; the next test shows deeper ones keeping
    // their depth.
    EXPECT_EQ(DibBitCount(d.get()), 24);
    const uint8_t want[5] = {0, 10, 20, 30, 20};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(DibBits(d.get())[3 * x], want[x]) << x;

    // An index past a short table becomes black.
    auto shortInfo = Info(8, 2, 1, {Grey(50), Grey(60)}, BI_RGB, 2);
    const uint8_t row8[4] = {1, 7, 0, 0};
    DibPtr s(DibFromPackedDib(shortInfo.data(), shortInfo.size(), row8, sizeof row8));
    ASSERT_TRUE(s);
    EXPECT_EQ(DibBits(s.get())[0], 60);
    EXPECT_EQ(DibBits(s.get())[3], 0);
}

TEST(Dib, DibFromPackedDibKeepsDeepPicturesAndFlipsTopDown) {
    auto info = Info(32, 1, 2, {});
    const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DibPtr d(DibFromPackedDib(info.data(), info.size(), rows, sizeof rows));
    ASSERT_TRUE(d);
    EXPECT_EQ(DibBitCount(d.get()), 32);
    EXPECT_EQ(std::memcmp(DibBits(d.get()), rows, 8), 0);

    auto td = Info(32, 1, -2, {});
    DibPtr t(DibFromPackedDib(td.data(), td.size(), rows, sizeof rows));
    ASSERT_TRUE(t);
    EXPECT_EQ(DibHeight(t.get()), 2);
    EXPECT_EQ(DibBits(t.get())[0], 5); // the last given row is the bottom row

    // The entries are masks in byte order: 0, 0x7C reads as 0x7C00, then 0x03E0 and 0x001F, which
    // is 5-5-5.
    auto bf =
        Info(16, 2, 1, {RGBQUAD{0, 0x7C, 0, 0}, RGBQUAD{0xE0, 3, 0, 0}, RGBQUAD{0x1F, 0, 0, 0}},
             BI_BITFIELDS);
    const uint8_t row16[4] = {0xFF, 0x7F, 0, 0};
    DibPtr b(DibFromPackedDib(bf.data(), bf.size(), row16, sizeof row16));
    ASSERT_TRUE(b);
    // The masks stay in the new block, so its pixels start at 52.
    EXPECT_EQ(DibBits(b.get()) - b.get(), 52);
    EXPECT_EQ(DibBits(b.get())[1], 0x7F);
}

TEST(Dib, DibFromPackedDibRefusesWhatDoesNotFit) {
    const std::vector<uint8_t> pixels(64, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> info;
        // The size claimed for the pixel bytes. A 4 × 4 picture of 24 bits needs 12 * 4 = 48, so
        // 47 is one short and the 48 given at the end just fits.
        size_t bitsBytes;
    } cases[] = {
        {"rows run past the pixel bytes", Info(24, 4, 4, {}), 47},
        {"table runs past the header block", Info(8, 2, 2, {Grey(1)}), 64},
        {"zero width", Info(24, 0, 4, {}), 64},
        {"zero height", Info(24, 4, 0, {}), 64},
        {"bit count 3", Info(3, 4, 4, {}), 64},
        {"RLE compression", Info(8, 2, 2, std::vector<RGBQUAD>(256), BI_RLE8), 64},
        {"colour count beyond 8 bits", Info(8, 2, 2, std::vector<RGBQUAD>(300), BI_RGB, 300), 64},
        {"masks past the header block", Info(32, 1, 1, {}, BI_BITFIELDS), 64},
        {"huge picture", Info(24, 100000, 100000, {}), 64},
    };
    for (auto& c : cases) {
        EXPECT_EQ(DibFromPackedDib(c.info.data(), c.info.size(), pixels.data(), c.bitsBytes),
                  nullptr)
            << c.what;
    }
    auto ok = Info(24, 4, 4, {});
    // One byte less than the 40-byte header.
    EXPECT_EQ(DibFromPackedDib(ok.data(), 39, pixels.data(), 64), nullptr);
    DibPtr fine(DibFromPackedDib(ok.data(), ok.size(), pixels.data(), 48));
    EXPECT_TRUE(fine);
}

TEST(Dib, DibFromBitmapTurnsTopDownRowsOver) {
    const uint8_t rows[2][8] = {{1, 1, 1, 0, 2, 2, 2, 0}, {3, 3, 3, 0, 4, 4, 4, 0}};
    // Width, height, bytes per row, bits per pixel, then the pixels with the top row first.
    BITMAP bm{2, 2, 8, 32, &rows[0][0]};
    DibPtr d(DibFromBitmap(bm));
    ASSERT_TRUE(d);
    EXPECT_EQ(DibBitCount(d.get()), 32);
    uint8_t px[3];
    DibPtr w(ConvertDibTo24(d.get()));
    // After the turn, picture coordinates still match the input: (1, 0) is the second pixel of the
    // first given row.
    DibGetPixel24(w.get(), 1, 0, px);
    EXPECT_EQ(px[0], 2);
    DibGetPixel24(w.get(), 0, 1, px);
    EXPECT_EQ(px[0], 3);
    BITMAP bad{2, 2, 4, 32, &rows[0][0]}; // row bytes shorter than the pixels
    EXPECT_EQ(DibFromBitmap(bad), nullptr);
    // A BITMAP has no colour table, so 8-bit indices have no colours to refer to.
    BITMAP pal{2, 2, 8, 8, &rows[0][0]};
    EXPECT_EQ(DibFromBitmap(pal), nullptr);
}
