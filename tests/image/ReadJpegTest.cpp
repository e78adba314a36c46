#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

namespace {

// A small JPEG of one flat colour, written by the library directly:
// `components` samples per pixel in `space`, with or without Adobe's marker.
std::vector<uint8_t> FlatJpeg(int w, int h, J_COLOR_SPACE space, std::vector<uint8_t> pixel,
                              bool adobe, bool progressive = false) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = int(pixel.size());
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    c.write_Adobe_marker = adobe;
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
    return true;
}

} // namespace

TEST(ReadJpeg, ColourSpaces) {
    const struct {
        const char* what;
        J_COLOR_SPACE space;
        std::vector<uint8_t> pixel;
        bool adobe;
        int rawBits;
        uint32_t want;
    } cases[] = {
        {"RGB", JCS_RGB, {200, 30, 60}, false, 24, 0xC81E3C},
        {"grey", JCS_GRAYSCALE, {90}, false, 8, 0x5A5A5A},
        // Adobe's files store CMYK inverted: 255 means no ink.
        {"CMYK, Adobe inverted", JCS_CMYK, {255, 0, 0, 255}, true, 24, 0xFF0000},
        {"CMYK, plain", JCS_CMYK, {0, 255, 255, 0}, false, 24, 0xFF0000},
        {"CMYK with black", JCS_CMYK, {0, 0, 0, 128}, false, 24, 0x7F7F7F},
    };
    ScratchFolder dir;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("a.JPEG"), FlatJpeg(16, 8, c.space, c.pixel, c.adobe));
        DibPtr raw(ReadJpegFile(dir.File("a.JPEG").c_str()));
        ASSERT_TRUE(raw);
        EXPECT_EQ(DibBitCount(raw.get()), c.rawBits);
        DibPtr dib(ReadPictureFile(dir.File("a.JPEG").c_str()));
        ASSERT_TRUE(dib);
        ASSERT_EQ(DibBitCount(dib.get()), 24);
        EXPECT_EQ(DibWidth(dib.get()), 16);
        EXPECT_EQ(DibHeight(dib.get()), 8);
        EXPECT_TRUE(Near(Px(dib.get(), 3, 5), c.want, 3)) << std::hex << Px(dib.get(), 3, 5);
    }
}

TEST(ReadJpeg, TopRowOfTheFileIsTheTopOfThePicture) {
    ScratchFolder dir;
    DibPtr src(CreateDib(24, 16, 16));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            SetPx(src.get(), x, y, 0xFF0000);
    ASSERT_TRUE(WriteJpegFile(dir.File("half.jpg").c_str(), src.get(), 90));
    DibPtr dib(ReadPictureFile(dir.File("half.jpg").c_str()));
    ASSERT_TRUE(dib);
    EXPECT_TRUE(Near(Px(dib.get(), 4, 2), 0xFF0000, 8));
    EXPECT_TRUE(Near(Px(dib.get(), 4, 13), 0x000000, 8));
}

TEST(ReadJpeg, DamagedFiles) {
    ScratchFolder dir;
    const std::vector<uint8_t> good = FlatJpeg(64, 64, JCS_RGB, {10, 200, 30}, false);
    const int before = OpenDescriptorCount();

    // Nothing usable: null.
    std::vector<uint8_t> huge = good;
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // SOF0: height and width
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    const std::pair<const char*, std::vector<uint8_t>> refused[] = {
        {"empty", {}},
        {"not a JPEG", std::vector<uint8_t>(300, 0x42)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"65535 x 65535 from a few hundred bytes", huge},
    };
    for (auto& [what, bytes] : refused) {
        SCOPED_TRACE(what);
        WriteBytes(dir.File("bad.jpg"), bytes);
        EXPECT_FALSE(DibPtr(ReadPictureFile(dir.File("bad.jpg").c_str())));
    }

    // Cut inside the image data: the decoder fills in the rest, and the
    // reader says part of the picture is missing.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < good.size() && !sos; ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) sos = i;
    ASSERT_GT(sos, 0u);
    WriteBytes(dir.File("cut.jpg"),
               std::vector<uint8_t>(good.begin(), good.begin() + long(sos + good.size()) / 2));
    PictureRead read = ReadPictureFileWithReason(dir.File("cut.jpg").c_str());
    DibPtr cut(read.picture);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(read.partial);
    WriteBytes(dir.File("whole.jpg"), good);
    PictureRead whole = ReadPictureFileWithReason(dir.File("whole.jpg").c_str());
    DibPtr wholeDib(whole.picture);
    EXPECT_FALSE(whole.partial);
    EXPECT_EQ(DibWidth(cut.get()), 64);
    EXPECT_TRUE(Near(Px(cut.get(), 0, 0), 0x0AC81E, 4));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// A progressive file may repeat a scan; the decoder only warns about it. A
// few repeats still decode, hundreds are refused instead of decoded one by one.
TEST(ReadJpeg, BoundsTheNumberOfScans) {
    ScratchFolder dir;
    const std::vector<uint8_t> good = FlatJpeg(32, 32, JCS_RGB, {50, 100, 150}, false, true);
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    const std::vector<uint8_t> scan(good.begin() + long(lastScan), good.end() - 2); // before EOI
    for (int repeats : {5, 400}) {
        SCOPED_TRACE(repeats);
        std::vector<uint8_t> file(good.begin(), good.end() - 2);
        for (int k = 0; k < repeats; ++k)
            file.insert(file.end(), scan.begin(), scan.end());
        file.push_back(0xFF), file.push_back(0xD9);
        WriteBytes(dir.File("scans.jpg"), file);
        DibPtr dib(ReadJpegFile(dir.File("scans.jpg").c_str()));
        EXPECT_EQ(bool(dib), repeats < 100);
    }
}

// The decoder's own memory is held to 3/8 of the picture cap: a progressive
// file, whose coefficients the decoder keeps whole (here 2 bytes a pixel, as
// much as the 24-bit picture itself), is refused when they do not fit that,
// while a baseline twin of the same size still reads. A grey file is checked
// at its widened 24-bit size, not at its 8-bit size.
TEST(ReadJpeg, MemoryStaysWithinTheCap) {
    const int w = 256, h = 256;
    const uint64_t picture = uint64_t(DibStride(w, 24)) * h; // 196608
    const struct {
        const char* what;
        J_COLOR_SPACE space;
        std::vector<uint8_t> pixel;
        bool progressive;
        uint64_t cap;
        bool read;
    } cases[] = {
        {"progressive", JCS_RGB, {10, 200, 30}, true, 2 * picture, false},
        {"progressive, larger cap", JCS_RGB, {10, 200, 30}, true, 4 * picture, true},
        {"baseline", JCS_RGB, {10, 200, 30}, false, 2 * picture, true},
        {"grey over the cap widened", JCS_GRAYSCALE, {77}, false, picture - 1, false},
        {"grey within it", JCS_GRAYSCALE, {77}, false, picture, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = FlatJpeg(w, h, c.space, c.pixel, false, c.progressive);
        std::FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_TRUE(f);
        DibPtr dib(ReadJpegStream(f, c.cap));
        std::fclose(f);
        EXPECT_EQ(bool(dib), c.read);
    }
}
