#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <filesystem>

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
