/*
 * Checks how a picture is read at reduced size before it becomes a phone image: which denominator
 * is picked, what sizes the read reports, and whether selections and orientation still land on the
 * right pixels. The inputs are a JPEG that is red on the left and blue on the right, the same JPEG
 * marked as lying on its side, and a tiled HEIC. Some tests call ReadConversionSource and compare
 * its fields with a table. Others send a whole conversion through RunConvert, read the PNG back
 * and judge it by colour or against a second result.
 */
#include "cli/ShrinkOnLoad.h"
#include "PictureFiles.h"
#include "cli/ConvertOptions.h"
#include "cli/ConverterPlugins.h"
#include "cli/RunConvert.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A 480 x 320 JPEG: left half red, right half blue.
std::string HalvesJpeg(const ScratchFolder& dir) {
    DibPtr d(CreateDib(24, 480, 320));
    for (int y = 0; y < 320; ++y) {
        uint8_t* p = DibPixelPtrTopDown(d.get(), 0, y);
        // Pixels are stored blue, green, red: p[0] = 255 gives blue and p[2] = 255 gives red. The
        // edge falls between columns 239 and 240.
        for (int x = 0; x < 480; ++x, p += 3)
            p[0] = x < 240 ? 0 : 255, p[1] = 0, p[2] = x < 240 ? 255 : 0;
    }
    const std::string path = dir.File("halves.jpg");
    // JPEG is lossy even at 95, so the tests that use this picture compare colours against a
    // threshold and not byte for byte.
    WriteJpegFile(path.c_str(), d.get(), 95);
    return path;
}

// Runs the arguments through the real parser, with a program name put in front to fill the argv[0]
// place. EXPECT is used because ASSERT needs a function returning void, so arguments that don't
// parse fail the test but still yield an options object.
ConvertOptions Options(std::vector<std::string> args) {
    args.insert(args.begin(), "qmaru-convert");
    ConvertOptions o;
    std::string error;
    EXPECT_TRUE(ParseConvertOptions(args, &o, &error)) << error;
    return o;
}

// Red minus blue at (x, y): positive on the red half, negative on the blue.
int RedOverBlue(HDIB d, int x, int y) {
    // The result runs from -255 (pure blue) to 255 (pure red). The picture must have 24 bits per
    // pixel, and y counts from the top row.
    const uint8_t* p = DibPixelPtrTopDown(d, x, y);
    return int(p[2]) - int(p[0]);
}

} // namespace

// Each expected value is the largest of 1, 2, 4 and 8 that leaves both sides at least twice the
// target. For 120 x 160 that means 240 x 320: 640 x 640 passes at 1/2 with 320 x 320 but fails at
// 1/4 with 160 columns. 3840 x 5120 would still reach 240 x 320 at 1/16, yet 8 is expected, as the
// table goes no further.
TEST(ShrinkOnLoad, DenominatorLeavesTwiceTheTarget) {
    const struct {
        int sw, sh, tw, th, denom;
    } cases[] = {
        {4000, 3000, 120, 160, 8}, // 500 x 375 left: at least 240 x 320
        {4000, 2559, 120, 160, 4}, // 319 rows at 1/8 fall short of 320
        {1920, 1280, 120, 160, 4}, // 1/8 leaves 240 x 160 rows, short of 320
        {640, 640, 120, 160, 2},   {480, 640, 120, 160, 2}, // exactly twice at 1/2
        {479, 640, 120, 160, 1},                            // one column short
        {240, 320, 120, 160, 1},                            // exactly twice at full size
        {3840, 5120, 120, 160, 8},                          // 480 x 640, exactly twice at 1/8
        {100, 100, 0, 160, 1},                              // no target, nothing to shrink for
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShrinkOnLoadDenominator(c.sw, c.sh, c.tw, c.th), c.denom)
            << c.sw << "x" << c.sh << " into " << c.tw << "x" << c.th;
}

// With a 20 x 20 target the read must keep 40 x 40. The whole 480 x 320 picture does so at 1/8,
// with 60 x 40. A 300 x 300 selection would shrink to 37.5 there, so it gets 1/4, 75 pixels a
// side. A rotation swaps the full width and height but leaves the decoded picture unturned.
TEST(ShrinkOnLoad, OnlySmoothJpegsAreDecodedSmaller) {
    ScratchFolder dir;
    const std::string jpg = HalvesJpeg(dir), png = dir.File("halves.png");
    {
        // The PNG is made from the decoded JPEG, so the two inputs differ in file format and not
        // in size or content.
        DibPtr full(ReadJpegFile(jpg.c_str()));
        WritePngFile(png.c_str(), full.get());
    }
    const struct {
        std::vector<std::string> args;
        int denom, width, height, fullWidth, fullHeight;
    } cases[] = {
        {{jpg, "--check", "--resample", "smooth"}, 8, 60, 40, 480, 320},
        {{jpg, "--check", "--resample", "smooth", "--rotate", "270"}, 8, 60, 40, 320, 480},
        {{jpg, "--check", "--resample", "smooth", "--select", "0,0,300,300"}, 4, 120, 80, 480, 320},
        {{jpg, "--check", "--resample", "nearest"}, 1, 480, 320, 480, 320},
        {{jpg, "--check"}, 1, 480, 320, 480, 320},
        {{png, "--check", "--resample", "smooth"}, 1, 480, 320, 480, 320},
    };
    for (const auto& c : cases) {
        // The first argument of each row is the input path, which the parser also gets. The last
        // two values are the target size.
        ConversionSource s = ReadConversionSource(c.args[0], Options(c.args), 20, 20);
        ASSERT_TRUE(s.picture) << c.args.size();
        EXPECT_EQ(s.scaleDenom, c.denom) << c.args.back();
        EXPECT_EQ(DibWidth(s.picture.get()), c.width) << c.args.back();
        EXPECT_EQ(DibHeight(s.picture.get()), c.height) << c.args.back();
        EXPECT_EQ(DibBitCount(s.picture.get()), 24);
        EXPECT_EQ(s.fullWidth, c.fullWidth) << c.args.back();
        EXPECT_EQ(s.fullHeight, c.fullHeight) << c.args.back();
    }
}

// The selection is given in full-size pixels and lands on the same part of the
// picture decoded at 1/8.
TEST(ShrinkOnLoad, SelectionMapsOntoTheSmallerPicture) {
    // Signs tell the colour expected at the left and right ends: 1 for red, -1 for blue.
    // Selections are left, top, right, bottom edges, so 280 to 480 lies wholly in the blue half,
    // which begins at 240. The value 450 is expected to exchange left and right, not to make a
    // quarter turn.
    ScratchFolder dir;
    const std::string jpg = HalvesJpeg(dir), out = dir.File("o.png");
    const struct {
        std::vector<std::string> extra;
        int leftSign, rightSign;
    } cases[] = {
        {{}, 1, -1},
        {{"--select", "0,0,200,320"}, 1, 1},
        {{"--select", "280,0,480,320"}, -1, -1},
        {{"--rotate", "450"}, -1, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {jpg,          "--custom", "20x20", "-f", "10",
                                         "--resample", "smooth",   "-o",    out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // Takes the converter's output and error text, so neither mixes with the test log.
        std::FILE* sink = std::tmpfile();
        ASSERT_EQ(RunConvert(Options(args), sink, sink), kExitOk);
        std::fclose(sink);
        DibPtr p(ReadPngFile(out.c_str()));
        ASSERT_TRUE(p);
        const int w = DibWidth(p.get()), h = DibHeight(p.get());
        // The samples sit at the outer columns, far from the red and blue edge that shrinking
        // blurs. Anything not strongly red counts as -1.
        EXPECT_EQ(RedOverBlue(p.get(), 0, h / 2) > 200 ? 1 : -1, c.leftSign) << c.extra.size();
        EXPECT_EQ(RedOverBlue(p.get(), w - 1, h / 2) > 200 ? 1 : -1, c.rightSign);
    }
}

namespace {

// The halves picture stored on its side with EXIF orientation 6 (turn a
// quarter clockwise): upright it is 320 x 480, red above and blue below.
std::string SidewaysHalvesJpeg(const ScratchFolder& dir) {
    std::vector<uint8_t> bytes = ReadBytes(HalvesJpeg(dir));
    const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,    'M', 'M',
                                       0,    42,   0, 0,  0,   8,   0,   1,   1, 0x12, 0,   3,
                                       0,    0,    0, 1,  0,   6,   0,   0,   0, 0,    0,   0};
    // The segment goes in behind the two-byte start marker, which has to stay first in a JPEG. The
    // pixels stay as they were, 480 x 320 with red on the left.
    bytes.insert(bytes.begin() + 2, app1.begin(), app1.end());
    const std::string path = dir.File("sideways.jpg");
    WriteBytes(path, bytes);
    return path;
}

} // namespace

// Unlike --rotate, the recorded orientation is already applied to the picture that comes back: 60
// x 40 at 1/8 arrives as 40 x 60, and the full size is reported as 320 x 480. With --orientation
// ignore both stay as stored.
TEST(ShrinkOnLoad, RecordedOrientationTurnsTheReducedDecode) {
    ScratchFolder dir;
    const std::string jpg = SidewaysHalvesJpeg(dir), out = dir.File("o.png");
    const struct {
        std::vector<std::string> args;
        int denom, width, height, fullWidth, fullHeight;
    } reads[] = {
        {{jpg, "--check", "--resample", "smooth"}, 8, 40, 60, 320, 480},
        {{jpg, "--check", "--resample", "smooth", "--orientation", "ignore"}, 8, 60, 40, 480, 320},
        {{jpg, "--check"}, 1, 320, 480, 320, 480},
    };
    for (const auto& c : reads) {
        const ConvertOptions o = Options(c.args);
        ConversionSource s = ReadConversionSource(jpg, o, 20, 20);
        ASSERT_TRUE(s.picture);
        EXPECT_EQ(s.scaleDenom, c.denom) << c.args.back();
        EXPECT_EQ(DibWidth(s.picture.get()), c.width) << c.args.back();
        EXPECT_EQ(DibHeight(s.picture.get()), c.height) << c.args.back();
        EXPECT_EQ(s.fullWidth, c.fullWidth) << c.args.back();
        EXPECT_EQ(s.fullHeight, c.fullHeight) << c.args.back();
    }
    // Selections are in upright pixels, for the reduced and the full decode.
    const struct {
        const char* select;
        const char* resample;
        bool red;
    } selections[] = {
        {"0,0,320,200", "smooth", true},
        {"0,280,320,480", "smooth", false},
        {"0,0,320,200", "nearest", true},
        {"0,280,320,480", "nearest", false},
    };
    // Upright, the colours meet at row 240, so rows 0 to 200 are wholly red and rows 280 to 480
    // wholly blue. Top and bottom rows are both sampled, since a selection applied in the wrong
    // frame could take in both colours.
    for (const auto& c : selections) {
        const std::vector<std::string> args = {jpg,      "--custom",   "20x20",    "-f",
                                               "10",     "--resample", c.resample, "--select",
                                               c.select, "-o",         out};
        std::FILE* sink = std::tmpfile();
        ASSERT_EQ(RunConvert(Options(args), sink, sink), kExitOk);
        std::fclose(sink);
        DibPtr p(ReadPngFile(out.c_str()));
        ASSERT_TRUE(p);
        for (int y : {0, DibHeight(p.get()) - 1})
            EXPECT_EQ(RedOverBlue(p.get(), DibWidth(p.get()) / 2, y) > 200, c.red)
                << c.select << " " << c.resample;
    }
}

namespace {

std::string GridFixture() {
    return std::string(QMARU_FIXTURES) + "/grid.heic";
}

} // namespace

// A grid HEIC (136 x 96 in 32-pixel tiles, with a 34 x 24 thumbnail) read
// for smooth shrinking comes as its thumbnail when that holds the selection
// at twice the target, else as the selection's part from its tiles, shrunk
// as far as it still holds twice the target; the nearest path, and a
// selection that rotations turn, read the whole picture.
TEST(ShrinkOnLoad, GridHeicComesAsThumbnailOrPart) {
    // Target 12 needs 24 pixels a side, which the 34 x 24 thumbnail just meets, giving 136 / 34 =
    // 4. Target 13 needs 26, so the tiles are averaged by 3: 136 / 3 rounds up to 46 and 96 / 3 is
    // 32. The 20 x 20 selection is already below 24 and stays at full size.
    const std::string heic = GridFixture();
    ASSERT_TRUE(LoadConverterPlugins({}, nullptr));
    const struct {
        std::vector<std::string> args;
        int target;
        double denom;
        int width, height, fullWidth, fullHeight;
        // The part of the full picture that was read, in full-size pixels; all zeros when the
        // whole picture comes back.
        RECT shown;
    } cases[] = {
        {{heic, "--check", "--resample", "smooth"}, 12, 4, 34, 24, 136, 96, {}},
        {{heic, "--check", "--resample", "smooth", "--rotate", "90"}, 12, 4, 34, 24, 96, 136, {}},
        // Too small a thumbnail: the tiles, averaged over 3 x 3 blocks.
        {{heic, "--check", "--resample", "smooth"}, 13, 136.0 / 46, 46, 32, 136, 96, {}},
        {{heic, "--check", "--resample", "smooth", "--select", "40,40,60,60"},
         12,
         1,
         20,
         20,
         136,
         96,
         {40, 40, 60, 60}},
        {{heic, "--check", "--resample", "nearest", "--select", "40,40,60,60"},
         12,
         1,
         136,
         96,
         136,
         96,
         {}},
        {{heic, "--check", "--resample", "smooth", "--select", "40,40,60,60", "--rotate", "270"},
         12,
         1,
         136,
         96,
         96,
         136,
         {}},
    };
    for (const auto& c : cases) {
        ConversionSource s = ReadConversionSource(heic, Options(c.args), c.target, c.target);
        ASSERT_TRUE(s.picture) << c.args.size();
        // Doubles are compared exactly here, which is why the table spells out 136.0 / 46 and not
        // a rounded 2.957.
        EXPECT_EQ(s.scaleDenom, c.denom) << c.args.size() << " " << c.target;
        EXPECT_EQ(DibWidth(s.picture.get()), c.width) << c.args.size() << " " << c.target;
        EXPECT_EQ(DibHeight(s.picture.get()), c.height) << c.args.size();
        EXPECT_EQ(s.fullWidth, c.fullWidth) << c.args.size();
        EXPECT_EQ(s.fullHeight, c.fullHeight) << c.args.size();
        EXPECT_EQ(s.shown, c.shown) << c.args.size();
    }
}

// The phone image from the tiles a selection touches is the one the whole
// picture gives.
TEST(ShrinkOnLoad, PartOfAGridMakesTheSamePhoneImage) {
    ScratchFolder dir;
    ASSERT_TRUE(LoadConverterPlugins({}, nullptr));
    const std::string png = dir.File("whole.png");
    {
        // PNG is lossless, so this file carries exactly the pixels of the full HEIC decode into
        // the second conversion.
        DibPtr whole(ReadPictureFile(GridFixture().c_str()));
        ASSERT_TRUE(whole);
        ASSERT_EQ(WritePngFile(png.c_str(), whole.get()), 1);
    }
    // With 32-pixel tiles, the first selection lies inside one tile (32 to 64 both ways), while
    // the second spans four columns and three rows of tiles, so seams between them are covered
    // too.
    for (const char* select : {"40,40,60,60", "20,10,110,70"}) {
        std::vector<DibPtr> made;
        for (const std::string& in : {GridFixture(), png}) {
            const std::string out = dir.File("o.png");
            const std::vector<std::string> args = {in,     "--custom",   "20x20",  "-f",
                                                   "10",   "--resample", "smooth", "--select",
                                                   select, "-o",         out};
            std::FILE* sink = std::tmpfile();
            ASSERT_EQ(RunConvert(Options(args), sink, sink), kExitOk);
            std::fclose(sink);
            // Both conversions write the same o.png, so each result must be loaded before the next
            // one overwrites it.
            made.emplace_back(ReadPngFile(out.c_str()));
            ASSERT_TRUE(made.back());
        }
        ASSERT_EQ(DibWidth(made[0].get()), DibWidth(made[1].get()));
        ASSERT_EQ(DibHeight(made[0].get()), DibHeight(made[1].get()));
        int differing = 0;
        // Counts differing rows. The comparison covers width x 3 bytes, leaving out any padding at
        // the end of a row.
        for (int y = 0; y < DibHeight(made[0].get()); ++y)
            differing += std::memcmp(DibPixelPtrTopDown(made[0].get(), 0, y),
                                     DibPixelPtrTopDown(made[1].get(), 0, y),
                                     size_t(DibWidth(made[0].get())) * 3) != 0;
        EXPECT_EQ(differing, 0) << select;
    }
}
