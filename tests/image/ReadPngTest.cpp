#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

const std::string kSuite = std::string(QMARU_FIXTURES) + "/pngsuite/";

// A binary PPM (P6, maxval 255) as reference pixels.
struct Reference {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Reference ReadPpm(const std::string& path) {
    Reference r;
    std::vector<uint8_t> b = ReadBytes(path);
    int maxval = 0, consumed = 0;
    if (std::sscanf(reinterpret_cast<const char*>(b.data()), "P6 %d %d %d%n", &r.width, &r.height,
                    &maxval, &consumed) != 3)
        return r;
    r.rgb.assign(b.begin() + consumed + 1, b.end());
    return r;
}

// The largest difference of any sample between a picture and its reference.
int MaxDifference(HDIB dib, const Reference& ref) {
    int worst = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            uint32_t px = Px(dib, x, y);
            const uint8_t* want = &ref.rgb[3 * size_t(y * ref.width + x)];
            for (int c = 0; c < 3; ++c) {
                int got = (px >> (16 - 8 * c)) & 0xFF;
                worst = std::max(worst, std::abs(got - want[c]));
            }
        }
    return worst;
}

int CountPixels(HDIB dib, uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < DibHeight(dib); ++y)
        for (int x = 0; x < DibWidth(dib); ++x)
            n += Px(dib, x, y) == rgb;
    return n;
}

constexpr uint32_t kBackground = 0x1F7FFF; // red 31, green 127, blue 255

struct SuiteCase {
    const char* name;
    int rawBits;      // depth of ReadPngFile's own picture
    int tolerance;    // 16-bit samples are stripped, the reference rounds
    bool transparent; // has pixels that must show the background colour
};

// References were made by another decoder, with alpha and truecolour or grey
// tRNS composited onto the background and palette tRNS left unapplied.
const SuiteCase kSuiteCases[] = {
    {"basn0g01", 24, 0, false},  {"basn0g02", 24, 0, false}, {"basn0g04", 24, 0, false},
    {"basn0g08", 24, 0, false},  {"basn0g16", 24, 1, false}, {"basn2c08", 24, 0, false},
    {"basn2c16", 24, 1, false},  {"basn3p01", 8, 0, false},  {"basn3p02", 8, 0, false},
    {"basn3p04", 4, 0, false},   {"basn3p08", 8, 0, false},  {"basn4a08", 24, 1, true},
    {"basn4a16", 24, 1, true},   {"basn6a08", 24, 1, true},  {"basn6a16", 24, 1, true},
    {"ftbbn0g01", 24, 0, true},  {"ftbbn0g02", 24, 0, true}, {"ftbbn0g04", 24, 0, true},
    {"ftbbn2c16", 24, 1, true},  {"ftbbn3p08", 8, 0, false}, {"ftbgn2c16", 24, 1, true},
    {"ftbgn3p08", 8, 0, false},  {"ftbrn2c08", 24, 0, true}, {"ftbwn0g16", 24, 1, true},
    {"ftbwn3p08", 8, 0, false},  {"ftbyn3p08", 8, 0, false}, {"ftp0n0g08", 24, 0, false},
    {"ftp0n2c08", 24, 0, false}, {"ftp0n3p08", 8, 0, false}, {"ftp1n3p08", 8, 0, false},
};

} // namespace

TEST(ReadPng, SuiteDecodesToReferencePixels) {
    for (const SuiteCase& c : kSuiteCases) {
        SCOPED_TRACE(c.name);
        const std::string png = kSuite + c.name + ".png";
        Reference ref = ReadPpm(kSuite + "expected/" + c.name + ".ppm");
        ASSERT_GT(ref.width, 0);
        DibPtr raw(ReadPngFile(png.c_str()));
        ASSERT_TRUE(raw);
        EXPECT_EQ(DibBitCount(raw.get()), c.rawBits);
        DibPtr dib(ReadPictureFile(png.c_str()));
        ASSERT_TRUE(dib);
        ASSERT_EQ(DibBitCount(dib.get()), 24);
        ASSERT_EQ(DibWidth(dib.get()), ref.width);
        ASSERT_EQ(DibHeight(dib.get()), ref.height);
        EXPECT_LE(MaxDifference(dib.get(), ref), c.tolerance);
        // Exactly the background colour, whatever the file's sample depth.
        if (c.transparent) {
            EXPECT_GT(CountPixels(dib.get(), kBackground), 0);
        }
    }
}

TEST(ReadPng, InterlacedTwinsAreEqual) {
    int twins = 0;
    for (const SuiteCase& c : kSuiteCases) {
        SCOPED_TRACE(c.name);
        DibPtr plain(ReadPictureFile((kSuite + c.name + ".png").c_str()));
        DibPtr interlaced(ReadPictureFile((kSuite + "i" + c.name + ".png").c_str()));
        if (!interlaced) continue; // not every file has a twin
        ++twins;
        ASSERT_TRUE(plain);
        ASSERT_EQ(DibBlockSize(plain.get()), DibBlockSize(interlaced.get()));
        EXPECT_EQ(std::memcmp(plain.get(), interlaced.get(), DibBlockSize(plain.get())), 0);
    }
    EXPECT_EQ(twins, 30);
}

// A file that breaks off inside the pixels still shows the rows it held, and
// says so; one that breaks before them gives no picture. Either way the file
// is closed again.
TEST(ReadPng, DamagedFilesGiveWhatTheyHoldAndCloseTheFile) {
    ScratchFolder dir;
    const std::vector<uint8_t> good = ReadBytes(kSuite + "basn2c08.png");
    ASSERT_GT(good.size(), 100u);
    enum Outcome { kNone, kPartial, kWhole };
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
        Outcome outcome;
        PictureProblem problem;
    };
    // Bytes near the end lie in IDAT: the last 12 are the IEND chunk.
    std::vector<Case> cases;
    cases.push_back({"empty", {}, kNone, PictureProblem::NotAPicture});
    cases.push_back(
        {"not a PNG", std::vector<uint8_t>(good.size(), 'x'), kNone, PictureProblem::NotAPicture});
    std::vector<uint8_t> badHeader = good;
    badHeader[16] ^= 0x01; // width, so the header's CRC no longer matches
    cases.push_back({"bad CRC in IHDR", badHeader, kNone, PictureProblem::Damaged});
    for (size_t cut : {size_t(8), size_t(20), size_t(40)})
        cases.push_back({"cut at " + std::to_string(cut),
                         std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), kNone,
                         PictureProblem::Damaged});
    // libpng takes in a whole chunk of up to 8 KiB before it decodes a row:
    // only a larger file, as photos are, has rows to show before its cut.
    DibPtr noise(CreateDib(24, 128, 128));
    uint32_t seed = 1;
    for (int64_t i = 0; i < DibStride(128, 24) * 128; ++i, seed = seed * 1103515245 + 12345)
        DibBits(noise.get())[i] = uint8_t(seed >> 16);
    ASSERT_TRUE(WritePngFile(dir.File("noise.png").c_str(), noise.get()));
    const std::vector<uint8_t> large = ReadBytes(dir.File("noise.png"));
    cases.push_back({"cut in the pixels",
                     std::vector<uint8_t>(large.begin(), large.begin() + long(large.size() / 2)),
                     kPartial, PictureProblem::None});
    cases.push_back({"cut in IEND", std::vector<uint8_t>(good.begin(), good.end() - 1), kWhole,
                     PictureProblem::None});

    const int before = OpenDescriptorCount();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.File("damaged.png"), c.bytes);
        PictureRead read = ReadPictureFileWithReason(dir.File("damaged.png").c_str());
        DibPtr dib(read.picture);
        EXPECT_EQ(bool(dib), c.outcome != kNone);
        EXPECT_EQ(read.partial, c.outcome == kPartial);
        EXPECT_EQ(read.problem, c.problem);
        if (c.outcome == kNone) continue;
        // The top row came before the cut; the bottom row lay past it.
        EXPECT_NE(Px(dib.get(), 0, 0), 0u);
        if (c.outcome == kPartial) {
            EXPECT_EQ(Px(dib.get(), 127, 127), 0u);
        }
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// A palette file is checked against the cap at its widened 24-bit size
// before anything is decoded, not at its own 4 or 8 bits a pixel.
TEST(ReadPng, SizeCapCountsTheWidenedPicture) {
    ScratchFolder dir;
    for (int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        DibPtr dib(CreateDib(bits, 40, 10));
        const std::string path = dir.File("palette.png");
        ASSERT_TRUE(WritePngFile(path.c_str(), dib.get()));
        const uint64_t wide = uint64_t(DibStride(40, 24)) * 10;
        for (uint64_t cap : {wide - 1, wide}) {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_TRUE(f);
            DibPtr read(ReadPngStream(f, cap));
            std::fclose(f);
            EXPECT_EQ(bool(read), cap == wide) << cap;
        }
    }
}
