/*
 * Writes small pictures as PNG and JPEG and checks the output from two sides: the raw structure of
 * the bytes, and for most successful writes the pixels that come back through the reader. PNG
 * structure is examined with the small chunk parser below, JPEG structure by asking libjpeg for
 * the parsed header. The remaining tests cover failure: unsupported pictures, a file size limit
 * hit halfway, and a process killed during a write. They share one expectation, that the old
 * target survives and no extra file stays in the folder, so each works in its own scratch folder
 * and counts the names in it.
 */
#include "image/WritePicture.h"
#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/EncodePicture.h"
#include "image/ReadPicture.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// PNG stores lengths with the high byte first, so 00 00 00 0D gives 13. Each byte is widened to
// unsigned before its shift, because a byte of 0x80 or more shifted by 24 as a plain int would run
// into the sign bit.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<Chunk> PngChunks(const std::vector<uint8_t>& f) {
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature, then needs 12 bytes for a chunk without data: length, type and
    // CRC, 4 each. An IHDR with 13 data bytes therefore moves i from 8 to 33. The CRC is stepped
    // over, not verified.
    for (size_t i = 8; i + 12 <= f.size();) {
        uint32_t len = Be32(&f[i]);
        // A length that reaches past the end stops the walk before any iterator is formed from it.
        // The chunks found so far are still returned, so a truncated file shows up as a list
        // without IEND.
        if (i + 12 + len > f.size()) break;
        chunks.push_back(
            {std::string(f.begin() + long(i) + 4, f.begin() + long(i) + 8),
             std::vector<uint8_t>(f.begin() + long(i) + 8, f.begin() + long(i) + 8 + len)});
        i += 12 + len;
    }
    return chunks;
}

std::string ChunkList(const std::vector<Chunk>& chunks) {
    std::string s;
    for (auto& c : chunks)
        s += (s.empty() ? "" : " ") + c.type;
    return s;
}

// A 4-bit picture of width 3 whose pixels use colour-table entries 0..4.
HDIB FiveColourPicture() {
    HDIB d = CreateDib(4, 3, 2);
    // Has to come before the table and bit pointers are fetched, since the pixel data starts right
    // after the colour table and a 5-entry table puts it earlier than a full 16-entry one.
    DibHeader(d)->biClrUsed = 5;
    RGBQUAD* t = DibColorTable(d);
    const uint32_t colors[5] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // RGBQUAD is laid out blue, green, red, so 0x102030 becomes blue 0x30, green 0x20, red 0x10.
    for (int i = 0; i < 5; ++i)
        t[i] = RGBQUAD{uint8_t(colors[i]), uint8_t(colors[i] >> 8), uint8_t(colors[i] >> 16), 0};
    // Rows after the table moved with biClrUsed: top row 1 2 3, bottom row 4 0 1.
    uint8_t* bits = DibBits(d);
    // The high nibble is the left pixel: 0x40 0x10 reads 4, 0, 1 and a padding nibble. Three 4-bit
    // pixels take 12 bits, rounded up to a 4-byte row, which is why the next row begins at
    // bits[4].
    bits[0] = 0x40, bits[1] = 0x10; // memory row 0 = bottom
    bits[4] = 0x12, bits[5] = 0x30;
    return d;
}

} // namespace

TEST(WritePng, TruecolourChunksAndPixels) {
    ScratchFolder dir;
    DibPtr src(CreateDib(24, 3, 2));
    const uint32_t top[3] = {0xFF0000, 0x00FF00, 0x0000FF}, bottom[3] = {0xFFFFFF, 0, 0x808080};
    for (int x = 0; x < 3; ++x)
        SetPx(src.get(), x, 0, top[x]), SetPx(src.get(), x, 1, bottom[x]);
    const std::string path = dir.File("rgb.png");
    ASSERT_EQ(WritePngFile(path.c_str(), src.get()), 1);
    const std::vector<Chunk> chunks = PngChunks(ReadBytes(path));
    // Compares the complete list, so an additional ancillary chunk or image data split over
    // several IDATs fails here as well.
    EXPECT_EQ(ChunkList(chunks), "IHDR IDAT IEND");
    // IHDR holds width and height in bytes 0 to 7, then depth, colour type, compression, filter
    // and interlace. The size must be asserted before bytes 8 to 12 are indexed.
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
    EXPECT_EQ(chunks[0].data[9], 2);  // truecolour
    EXPECT_EQ(chunks[0].data[12], 0); // not interlaced
    DibPtr back(ReadPictureFile(path.c_str()));
    ASSERT_TRUE(back);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Px(back.get(), x, 0), top[x]);
        EXPECT_EQ(Px(back.get(), x, 1), bottom[x]);
    }
}

TEST(WritePng, PalettePicturesKeepTheirTableAndDepth) {
    ScratchFolder dir;
    DibPtr four(FiveColourPicture());
    DibPtr eight(CreateDib(8, 7, 3)); // 256 default entries, every pixel 0
    const struct {
        const char* what;
        HDIB dib;
        int depth;
        size_t entries;
    } cases[] = {{"4-bit, 5 colours", four.get(), 4, 5},
                 {"8-bit, 256 colours", eight.get(), 8, 256}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("pal.png");
        ASSERT_EQ(WritePngFile(path.c_str(), c.dib), 1);
        const std::vector<Chunk> chunks = PngChunks(ReadBytes(path));
        EXPECT_EQ(ChunkList(chunks), "IHDR PLTE IDAT IEND");
        EXPECT_EQ(chunks[0].data[8], c.depth);
        EXPECT_EQ(chunks[0].data[9], 3);
        // PLTE uses three bytes per entry, so 5 colours must give exactly 15 bytes and 256 give
        // 768. A table padded to the 16 entries that 4 bits allow would be 48 bytes and fail.
        ASSERT_EQ(chunks[1].data.size(), 3 * c.entries);
        const RGBQUAD* t = DibColorTable(c.dib);
        for (size_t i = 0; i < c.entries; ++i) {
            // PLTE order is red, green, blue while the table in memory starts with blue, so
            // comparing the two outer bytes catches a swapped order.
            EXPECT_EQ(chunks[1].data[3 * i], t[i].rgbRed);
            EXPECT_EQ(chunks[1].data[3 * i + 2], t[i].rgbBlue);
        }
        // Read back through the reader: the same depth and the same indices.
        DibPtr back(ReadPngFile(path.c_str()));
        ASSERT_TRUE(back);
        ASSERT_EQ(DibBitCount(back.get()), c.depth);
        // Px reads three bytes per pixel and can't be used on palette pictures, so both sides are
        // expanded to 24 bits first and compared as colours.
        DibPtr a(ConvertDibTo24(c.dib)), b(ConvertDibTo24(back.get()));
        for (int y = 0; y < DibHeight(c.dib); ++y)
            for (int x = 0; x < DibWidth(c.dib); ++x)
                EXPECT_EQ(Px(a.get(), x, y), Px(b.get(), x, y)) << x << "," << y;
    }
}

TEST(WritePng, RefusesWhatCannotBeAValidFile) {
    ScratchFolder dir;
    DibPtr beyond(FiveColourPicture());
    // Replaces the bottom-left pixel's index 4 with 7. That still fits in 4 bits, so only a check
    // against the number of colours in use can notice it.
    DibBits(beyond.get())[0] = 0x70; // index 7 past a 5-entry palette
    DibPtr deep(CreateDib(32, 2, 2));
    DibPtr one(CreateDib(1, 2, 2));
    const std::string path = dir.File("out.png");
    // Existing content makes a refusal observable: a writer that opened or truncated the target
    // before checking its input would change these three bytes.
    WriteBytes(path, {'o', 'l', 'd'});
    for (HDIB d : {beyond.get(), deep.get(), one.get(), static_cast<HDIB>(nullptr)})
        EXPECT_EQ(WritePngFile(path.c_str(), d), 0);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.Names().size(), 1u); // no temporary file left behind
    EXPECT_EQ(WritePngFile(dir.File("no/such/folder/x.png").c_str(), one.get()), 0);
}

TEST(WriteJpeg, QualityBaselineAndRoundTrip) {
    ScratchFolder dir;
    DibPtr src(CreateDib(24, 40, 24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            SetPx(src.get(), x, y, uint32_t(6 * x) << 16 | uint32_t(10 * y) << 8 | 0x40);
    // The first luminance quantiser follows the library's quality scaling of 16.
    const struct {
        // For quality 50 and above libjpeg scales by 200 - 2 * quality percent and rounds. Quality
        // 90 gives 20%, (16 * 20 + 50) / 100 = 3; quality 75 gives 50% and 8; quality 65 gives 70%
        // and 11; quality 50 leaves 16. The tolerance is the largest accepted error per colour
        // channel and grows with the quantiser.
        int quality, firstQuantiser, tolerance;
    } cases[] = {{90, 3, 8}, {75, 8, 12}, {65, 11, 14}, {50, 16, 16}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const std::string path = dir.File("q.jpg");
        ASSERT_EQ(WriteJpegFile(path.c_str(), src.get(), c.quality), 1);

        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        // The error manager must be attached before the decompressor is created, because creation
        // can already report errors through it.
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        EXPECT_TRUE(d.saw_JFIF_marker);
        EXPECT_FALSE(d.progressive_mode);
        EXPECT_EQ(d.num_components, 3);
        ASSERT_TRUE(d.quant_tbl_ptrs[0]);
        EXPECT_EQ(d.quant_tbl_ptrs[0]->quantval[0], c.firstQuantiser);
        jpeg_destroy_decompress(&d);
        std::fclose(f);

        DibPtr back(ReadPictureFile(path.c_str()));
        ASSERT_TRUE(back);
        // Keeps the largest difference over all pixels and the three channels, picked by shifts of
        // 0, 8 and 16. One badly wrong pixel fails the test, where an average would hide it.
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                for (int s = 0; s < 24; s += 8)
                    worst = std::max(worst, std::abs(int(Px(back.get(), x, y) >> s & 0xFF) -
                                                     int(Px(src.get(), x, y) >> s & 0xFF)));
        EXPECT_LE(worst, c.tolerance);
    }
}

// Each part of the setting reaches the file by itself: the quality scales
// the quantisers, the tuning makes Huffman tables for the picture (the
// library's standard AC table codes 162 symbols) and keeps full chroma; the
// file stays baseline either way.
TEST(EncodeJpeg, FollowsEachPartOfTheSetting) {
    DibPtr src(CreateDib(24, 40, 24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            SetPx(src.get(), x, y, uint32_t(6 * x) << 16 | uint32_t(10 * y) << 8 | 0x40);
    const struct {
        // The first two rows give only a quality and expect shared tables and 4:2:0, so they also
        // pin down the defaults of the tuning.
        JpegSetting setting;
        int firstQuantiser;
        bool ownTables;
        int lumaSampling; // 2: 4:2:0, 1: 4:4:4
    } cases[] = {
        {JpegSetting{90}, 3, false, 2},
        {JpegSetting{50}, 16, false, 2},
        {{90, {.optimizeHuffman = true, .fullChroma = false}}, 3, true, 2},
        {{90, {.optimizeHuffman = false, .fullChroma = true}}, 3, false, 1},
        {{50, {.optimizeHuffman = true, .fullChroma = true}}, 16, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.setting.quality << " tables " << c.setting.tuning.optimizeHuffman
                     << " chroma " << c.setting.tuning.fullChroma);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeJpeg(src.get(), c.setting, &bytes));
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        // libjpeg reads straight from this buffer without copying it, so bytes must stay alive and
        // unchanged until the decompressor is destroyed.
        jpeg_mem_src(&d, bytes.data(), (unsigned long)bytes.size());
        jpeg_read_header(&d, TRUE);
        EXPECT_FALSE(d.progressive_mode);
        ASSERT_TRUE(d.quant_tbl_ptrs[0] && d.ac_huff_tbl_ptrs[0]);
        EXPECT_EQ(d.quant_tbl_ptrs[0]->quantval[0], c.firstQuantiser);
        // bits[n] is the number of codes of length n, from 1 to 16, and bits[0] is unused. Their
        // sum is the number of symbols in the table, which separates the standard table from one
        // built for this picture.
        int acSymbols = 0;
        for (int length = 1; length <= 16; ++length)
            acSymbols += d.ac_huff_tbl_ptrs[0]->bits[length];
        EXPECT_EQ(acSymbols != 162, c.ownTables) << acSymbols;
        // Component 0 is luma. A factor of 2 in both directions means four luma samples for each
        // chroma sample; 1 means chroma at full resolution.
        EXPECT_EQ(d.comp_info[0].h_samp_factor, c.lumaSampling);
        EXPECT_EQ(d.comp_info[0].v_samp_factor, c.lumaSampling);
        jpeg_destroy_decompress(&d);
    }
}

TEST(WritePictures, ReplaceTheTargetOnlyWhenComplete) {
    ScratchFolder dir;
    DibPtr big(CreateDib(24, 300, 300));
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            SetPx(big.get(), x, y, uint32_t(x * 7919 + y * 104729) & 0xFFFFFF);
    const std::string png = dir.File("keep.png"), jpg = dir.File("keep.jpg");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(png, old);
    WriteBytes(jpg, old);

    // A disk that fills up after 4 KB: both writers fail mid-file, and the
    // JPEG library's fatal error comes back as 0 instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // The limit covers the whole process, including a test log written to a file. Results are
    // therefore only stored here and checked after the limit is restored.
    const int pngResult = WritePngFile(png.c_str(), big.get());
    const int jpgResult = WriteJpegFile(jpg.c_str(), big.get(), 90);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(pngResult, 0);
    EXPECT_EQ(jpgResult, 0);
    EXPECT_EQ(ReadBytes(png), old);
    EXPECT_EQ(ReadBytes(jpg), old);
    EXPECT_EQ(dir.Names().size(), 2u);

    // With room, both replace the old files.
    EXPECT_EQ(WritePngFile(png.c_str(), big.get()), 1);
    EXPECT_EQ(WriteJpegFile(jpg.c_str(), big.get(), 90), 1);
    // Shows that the picture really needs more than the 4096 bytes allowed above; otherwise the
    // earlier failure would have had another cause.
    EXPECT_GT(ReadBytes(png).size(), 4096u);
    EXPECT_TRUE(DibPtr(ReadPictureFile(jpg.c_str())));
    EXPECT_EQ(dir.Names().size(), 2u);
}

// The file being written has no name of its own (or a short stand-in one),
// so a target may use the whole name length, and a process ended by a
// signal mid-write leaves nothing in the folder.
TEST(WritePictures, LongestNamesAndNothingLeftByASignal) {
    ScratchFolder dir;
    // 255 bytes is the usual limit for one file name, so a temporary name made by appending to the
    // target's would fail there. The four characters of ".png" are part of the length, and the
    // second write of each pair replaces an existing file.
    for (size_t length : {245u, 255u}) {
        const std::string path = dir.File(std::string(length - 4, 'n') + ".png");
        for (const std::string& bytes : {std::string("first"), std::string("second")})
            EXPECT_TRUE(WriteAtomicFile(path.c_str(), bytes.data(), bytes.size())) << length;
        EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(dir.Names().empty());

    const std::string target = dir.File("x.png");
    const pid_t child = ::fork();
    if (child == 0) {
        // The handler has to be installed before the file is begun and the signal raised. The
        // child leaves through _exit so that it doesn't run destructors and exit handlers
        // inherited from the parent; code 1 means the file couldn't be begun, 2 that the signal
        // didn't end the process.
        RemovePendingAtomicFilesOnSignal();
        AtomicFile af;
        if (!BeginAtomicFile(target.c_str(), &af)) ::_exit(1);
        std::fputs("partly written", af.file);
        // Pushes the text out of the stdio buffer, so the file really has content when the signal
        // arrives.
        std::fflush(af.file);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Cleaning up must not swallow the signal: the parent still has to see a death by SIGTERM, not
    // an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(dir.Names().empty());
}
