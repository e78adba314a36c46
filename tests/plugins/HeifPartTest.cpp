// Reading a part of a grid HEIC through the HEIF plug-in: the tiles the part
// touches, or the file's thumbnail when it is large enough, against the
// whole picture read as the window application reads it.
#include "../image/PictureFiles.h"
#include "../image/TestDibs.h"
#include "image/ReadPicture.h"
#include "plugins/SusiePluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

std::string Fixture(const char* name) {
    return std::string(QMARU_FIXTURES) + "/" + name;
}

class HeifPart : public ::testing::Test {
  protected:
    // Once for the whole program, which other suites share.
    static void SetUpTestSuite() {
        if (thePluginHost.GetCount() == 0) LoadPluginFolder(QMARU_PLUGIN_DIR);
    }
};

// The 136 x 96 grid fixtures: 32-pixel tiles, stored upright or turned (an
// irot of one or three quarter turns), each with a 34 x 24 thumbnail.
const char* const kGrids[] = {"grid.heic", "grid-irot1.heic", "grid-irot3.heic"};

} // namespace

// The tiles are the same coded data either way: a part is exactly the whole
// picture's pixels there, whichever tiles it touches and however the file
// turns the grid.
TEST_F(HeifPart, PartHasTheWholePicturesPixels) {
    const RECT parts[] = {
        {40, 40, 60, 60},    // inside one tile
        {20, 10, 110, 70},   // across tile borders
        {100, 50, 500, 500}, // reaching past the edges: clipped
        {0, 0, 136, 96},     // every tile: read whole
    };
    for (const char* name : kGrids) {
        const std::string path = Fixture(name);
        DibPtr whole(ReadPictureFile(path.c_str()));
        ASSERT_TRUE(whole) << name;
        ASSERT_EQ(DibWidth(whole.get()), 136) << name;
        for (const RECT& r : parts) {
            const SpiRegionRequest want{r.left, r.top, r.right, r.bottom, 0, 0};
            SpiRegionAnswer got{};
            PictureRead read = ReadPluginPicturePart(path.c_str(), want, &got);
            DibPtr part(read.picture);
            ASSERT_TRUE(part) << name;
            const RECT shown{got.left, got.top, got.right, got.bottom};
            EXPECT_EQ(shown, IntersectRect(r, RECT{0, 0, 136, 96})) << name << " " << r.left;
            EXPECT_EQ(got.fullWidth, 136);
            EXPECT_EQ(got.fullHeight, 96);
            ASSERT_EQ(DibWidth(part.get()), RectWidth(shown)) << name;
            ASSERT_EQ(DibHeight(part.get()), RectHeight(shown)) << name;
            int differing = 0;
            for (int y = 0; y < RectHeight(shown); ++y)
                for (int x = 0; x < RectWidth(shown); ++x)
                    differing +=
                        Px(part.get(), x, y) != Px(whole.get(), shown.left + x, shown.top + y);
            EXPECT_EQ(differing, 0) << name << " part at " << r.left << "," << r.top;
        }
    }
}

// A part asked for at half its size, larger than the thumbnail holds it,
// comes from the tiles shrunk twice: each pixel the mean of its 2 x 2 block
// of the whole picture.
TEST_F(HeifPart, ShrunkPartIsTheMeanOfItsBlocks) {
    const RECT r{8, 4, 128, 88}; // 120 x 84: 60 x 42 blocks
    for (const char* name : kGrids) {
        const std::string path = Fixture(name);
        DibPtr whole(ReadPictureFile(path.c_str()));
        ASSERT_TRUE(whole);
        SpiRegionAnswer got{};
        DibPtr pic(ReadPluginPicturePart(path.c_str(),
                                         SpiRegionRequest{r.left, r.top, r.right, r.bottom, 60, 42},
                                         &got)
                       .picture);
        ASSERT_TRUE(pic);
        EXPECT_EQ((RECT{got.left, got.top, got.right, got.bottom}), r);
        ASSERT_EQ(DibWidth(pic.get()), 60) << name;
        ASSERT_EQ(DibHeight(pic.get()), 42) << name;
        int differing = 0;
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 60; ++x)
                for (int shift : {0, 8, 16}) {
                    int sum = 0;
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i)
                            sum += int(Px(whole.get(), r.left + 2 * x + i, r.top + 2 * y + j) >>
                                           shift &
                                       255);
                    differing += int(Px(pic.get(), x, y) >> shift & 255) != (sum + 2) / 4;
                }
        EXPECT_EQ(differing, 0) << name;
    }
}

// The thumbnail stands in only when it holds the part at the size asked for;
// it comes upright like the picture.
TEST_F(HeifPart, ThumbnailOnlyWhenLargeEnough) {
    const struct {
        RECT part;
        int minWidth, minHeight;
        bool thumbnail;
    } cases[] = {
        {{0, 0, 136, 96}, 34, 24, true},  // the thumbnail exactly
        {{0, 0, 136, 96}, 35, 24, false}, // a column short
        {{0, 0, 68, 96}, 17, 24, true},   // half of it, still enough
        {{0, 0, 68, 96}, 18, 10, false},
        {{0, 0, 136, 96}, 0, 0, false}, // no size given: the picture's own pixels
    };
    for (const char* name : kGrids) {
        const std::string path = Fixture(name);
        DibPtr whole(ReadPictureFile(path.c_str()));
        ASSERT_TRUE(whole);
        for (const auto& c : cases) {
            const SpiRegionRequest want{c.part.left,   c.part.top, c.part.right,
                                        c.part.bottom, c.minWidth, c.minHeight};
            SpiRegionAnswer got{};
            DibPtr pic(ReadPluginPicturePart(path.c_str(), want, &got).picture);
            ASSERT_TRUE(pic);
            EXPECT_EQ(DibWidth(pic.get()) == 34, c.thumbnail) << name << " " << c.minWidth;
            if (!c.thumbnail) continue;
            EXPECT_EQ((RECT{got.left, got.top, got.right, got.bottom}), (RECT{0, 0, 136, 96}));
            ASSERT_EQ(DibHeight(pic.get()), 24);
            // Each thumbnail pixel is near the mean of its 4 x 4 block.
            int far = 0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 34; ++x)
                    for (int shift : {0, 8, 16}) {
                        int sum = 0;
                        for (int j = 0; j < 4; ++j)
                            for (int i = 0; i < 4; ++i)
                                sum += int(Px(whole.get(), 4 * x + i, 4 * y + j) >> shift & 255);
                        far += std::abs(int(Px(pic.get(), x, y) >> shift & 255) - sum / 16) > 24;
                    }
            EXPECT_LT(far, 34 * 24 * 3 / 20) << name;
        }
    }
}

// A grid whose layout names more tiles than it has, or a file cut short in
// its tiles' data, is refused as damaged, for a part as for the whole.
TEST_F(HeifPart, DamagedGridIsRefused) {
    ScratchFolder dir;
    const std::vector<uint8_t> good = ReadBytes(Fixture("grid.heic"));
    std::vector<uint8_t> widened = good, cut(good.begin(), good.begin() + long(good.size() / 2));
    // The layout in idat: version, flags, rows - 1, columns - 1, width, height.
    const uint8_t idat[] = {'i', 'd', 'a', 't', 0, 0};
    const auto at = std::search(widened.begin(), widened.end(), std::begin(idat), std::end(idat));
    ASSERT_NE(at, widened.end());
    at[7] = uint8_t(at[7] + 1);
    for (const auto& bytes : {widened, cut}) {
        const std::string path = dir.File("damaged.heic");
        WriteBytes(path, bytes);
        // A part, the whole, and the whole shrunk (too large for the thumbnail).
        for (const SpiRegionRequest& want :
             {SpiRegionRequest{40, 40, 60, 60, 0, 0}, SpiRegionRequest{0, 0, 136, 96, 0, 0},
              SpiRegionRequest{0, 0, 136, 96, 40, 30}}) {
            SpiRegionAnswer got{};
            PictureRead read = ReadPluginPicturePart(path.c_str(), want, &got);
            DibPtr keep(read.picture);
            EXPECT_FALSE(keep) << bytes.size() << " " << want.left << " " << want.minWidth;
            EXPECT_EQ(read.problem, PictureProblem::Damaged);
        }
    }
}
