#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The reader is chosen by the name's extension, in any letter case, never by
// the content; a name without an extension is refused outright.
TEST(ReadPictureFile, ChoosesTheReaderByExtension) {
    ScratchFolder dir;
    DibPtr src(CoordinateDib(8, 6));
    ASSERT_TRUE(WriteJpegFile(dir.File("src.jpg").c_str(), src.get(), 90));
    const std::vector<uint8_t> jpeg = ReadBytes(dir.File("src.jpg"));
    std::filesystem::create_directory(dir.File("a.b"));
    const struct {
        const char* name;
        bool read;
    } cases[] = {
        {"PHOTO.JPG", true},  {"photo.Jpeg", true}, {"photo.jpg.png", false},
        {"photo.bmp", false}, {"a.b/photo", false}, {"photo.gif", false}, // not for a GIF reader
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File(c.name), jpeg);
        DibPtr dib(ReadPictureFile(dir.File(c.name).c_str()));
        EXPECT_EQ(bool(dib), c.read);
        if (dib) {
            EXPECT_EQ(DibWidth(dib.get()), 8);
        }
    }
}

// Extensions the core does not know go to the registered fallback reader, and
// what it gives is widened like every other picture; without one they give
// nothing.
TEST(ReadPictureFile, OtherExtensionsGoToTheFallbackReader) {
    static std::vector<std::string> asked;
    asked.clear();
    SetFallbackPictureReader([](const char* path) -> HDIB {
        asked.push_back(std::filesystem::path(path).filename().string());
        return CreateDib(8, 3, 2);
    });
    ScratchFolder dir;
    WriteBytes(dir.File("a.gif"), {1, 2, 3});
    WriteBytes(dir.File("b.bmp"), {1, 2, 3});
    DibPtr gif(ReadPictureFile(dir.File("a.gif").c_str()));
    DibPtr bmp(ReadPictureFile(dir.File("b.bmp").c_str()));
    ASSERT_TRUE(gif);
    EXPECT_EQ(DibBitCount(gif.get()), 24);
    EXPECT_EQ(DibWidth(gif.get()), 3);
    EXPECT_FALSE(bmp);
    EXPECT_EQ(asked, std::vector<std::string>{"a.gif"});

    SetFallbackPictureReader(nullptr);
    EXPECT_EQ(ReadPictureFile(dir.File("a.gif").c_str()), nullptr);
}
