/*
 * Checks which reader a picture file gets and what is reported when it gives no picture. JPEG and
 * PNG bytes come from writing a small DIB and reading the file back, BMP bytes are built by hand,
 * and all are saved under names that often disagree with them. The fallback reader is state that
 * outlives a test, so the test that registers one puts null back at its end; the failure cases
 * expect NoPlugin for GIF and HEIF content. The signature checks at the end need no files.
 */
#include "PictureFiles.h"
#include "TestDibs.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A 24-bit BMP of 3 x 2 pixels with its 14-byte file header.
std::vector<uint8_t> SmallBmp() {
    // Numbers are little-endian: pixels start at byte 54, the info header is 40 bytes, then width
    // 3, height 2, 1 plane and 24 bits. The list holds 30 bytes, and the resize to 54 zeroes the
    // remaining header fields.
    std::vector<uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header
                              40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0};
    b.resize(54, 0);
    b.resize(54 + 2 * 12, 0x80); // two rows of 9 bytes, each padded to 12
    // The size is 54 + 24 = 78, which replaces the 70 above and fits in the lowest byte of the
    // field.
    b[2] = uint8_t(b.size());
    return b;
}

} // namespace

// The content chooses the reader; the name matters only where the content
// says nothing, and then only for the built-in kinds.
TEST(ReadPictureFile, ChoosesTheReaderByContent) {
    ScratchFolder dir;
    DibPtr src(CoordinateDib(8, 6));
    ASSERT_TRUE(WriteJpegFile(dir.File("src.jpg").c_str(), src.get(), 90));
    ASSERT_TRUE(WritePngFile(dir.File("src.png").c_str(), src.get()));
    const std::vector<uint8_t> jpeg = ReadBytes(dir.File("src.jpg"));
    const std::vector<uint8_t> png = ReadBytes(dir.File("src.png"));
    const std::vector<uint8_t> bmp = SmallBmp();
    // The dot in the folder's name must not be taken for an extension of a.b/photo, which has
    // none.
    std::filesystem::create_directory(dir.File("a.b"));
    const struct {
        const char* name;
        // A reference, so the byte vectors above must outlive the table.
        const std::vector<uint8_t>& bytes;
        int width; // 0: no picture
    } cases[] = {
        {"PHOTO.JPG", jpeg, 8}, {"photo.jfif", jpeg, 8}, {"a.b/photo", jpeg, 8},
        {"photo.gif", jpeg, 8}, {"photo.jpg", png, 8},   {"photo", png, 8},
        {"photo.png", bmp, 3},  {"photo.jpeg", bmp, 3},  {"photo.jpg.png", jpeg, 8},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File(c.name), c.bytes);
        PictureRead read = ReadPictureFileWithReason(dir.File(c.name).c_str());
        DibPtr dib(read.picture);
        // Stops here on a missing picture, before the lines below ask for its width and depth.
        ASSERT_EQ(bool(dib), c.width != 0);
        EXPECT_EQ(DibWidth(dib.get()), c.width);
        EXPECT_EQ(DibBitCount(dib.get()), 24);
        EXPECT_EQ(read.problem, PictureProblem::None);
        EXPECT_FALSE(read.partial);
    }
}

// Why a file gives no picture, for each kind of failure.
TEST(ReadPictureFile, SaysWhyThereIsNoPicture) {
    ScratchFolder dir;
    DibPtr src(CoordinateDib(64, 48));
    ASSERT_TRUE(WriteJpegFile(dir.File("src.jpg").c_str(), src.get(), 90));
    const std::vector<uint8_t> jpeg = ReadBytes(dir.File("src.jpg"));
    std::vector<uint8_t> huge = jpeg; // the frame header asks for 65535 x 65535
    // After the marker FF C0 come two length bytes and one precision byte, so height is at i + 5
    // and width at i + 7, two bytes each. The bound i + 8 keeps the last write inside the vector.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
            break;
        }
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // One complete ftyp box: its big-endian size, 24, counts all the bytes here.
    std::vector<uint8_t> heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c',
                                 0, 0, 0, 0,  'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    std::filesystem::create_directory(dir.File("folder.jpg"));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        PictureProblem problem;
        const char* kind;
    } cases[] = {
        {"missing.jpg", {}, PictureProblem::Unreadable, ""},
        {"folder.jpg", {}, PictureProblem::Unreadable, ""},
        {"text.jpg", std::vector<uint8_t>(300, 'x'), PictureProblem::NotAPicture, ""},
        {"empty", {}, PictureProblem::NotAPicture, ""},
        {"header-only.png", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20),
         PictureProblem::Damaged, ""},
        {"huge.jpg", huge, PictureProblem::TooLarge, ""},
        {"anim.gif", gif, PictureProblem::NoPlugin, "GIF"},
        {"photo.jpg", heic, PictureProblem::NoPlugin, "HEIF"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty vector means the file is not written, so missing.jpg stays absent and
        // folder.jpg stays a directory. Only "empty" is created with no bytes.
        if (std::string(c.name) == "empty" || !c.bytes.empty())
            WriteBytes(dir.File(c.name), c.bytes);
        PictureRead read = ReadPictureFileWithReason(dir.File(c.name).c_str());
        EXPECT_EQ(read.picture, nullptr);
        // The check above does not end the test, so a picture that came back unexpectedly is
        // released here.
        FreeDib(read.picture);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.kind, c.kind);
    }
}

// Content the built-in readers do not recognise goes to the registered
// fallback reader, and what it gives is widened like every other picture; its
// NotAPicture lets the name decide, any other answer stands.
TEST(ReadPictureFile, OtherContentGoesToTheFallbackReader) {
    // Static, so the lambda can use it without a capture; clearing it keeps names from an earlier
    // run in the same process out of the comparison.
    static std::vector<std::string> asked;
    asked.clear();
    SetFallbackPictureReader([](const char* path, ReadOptions) -> PictureRead {
        const std::string name = std::filesystem::path(path).filename().string();
        asked.push_back(name);
        if (name == "broken.tga") return PictureRead::Failed(PictureProblem::Damaged);
        if (name != "a.gif") return PictureRead::Failed(PictureProblem::NotAPicture);
        PictureRead read;
        // Made with 8 bits on purpose: the 24 bits checked below can then only come from widening
        // after the fallback returns.
        read.picture = CreateDib(8, 3, 2);
        return read;
    });
    ScratchFolder dir;
    DibPtr src(CoordinateDib(8, 6));
    ASSERT_TRUE(WritePngFile(dir.File("c.png").c_str(), src.get()));
    WriteBytes(dir.File("a.gif"), {1, 2, 3});
    WriteBytes(dir.File("b.bmp"), {1, 2, 3});
    WriteBytes(dir.File("broken.tga"), {1, 2, 3});
    DibPtr gif(ReadPictureFile(dir.File("a.gif").c_str()));
    PictureRead bmp = ReadPictureFileWithReason(dir.File("b.bmp").c_str());
    PictureRead broken = ReadPictureFileWithReason(dir.File("broken.tga").c_str());
    DibPtr png(ReadPictureFile(dir.File("c.png").c_str()));
    ASSERT_TRUE(gif);
    EXPECT_EQ(DibBitCount(gif.get()), 24);
    EXPECT_EQ(DibWidth(gif.get()), 3);
    EXPECT_EQ(bmp.picture, nullptr);
    EXPECT_EQ(bmp.problem, PictureProblem::NotAPicture);
    EXPECT_EQ(broken.problem, PictureProblem::Damaged);
    EXPECT_TRUE(png); // its signature decides before any fallback is asked
    // Compares order and count as well, so each of the three files was offered exactly once.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.gif", "b.bmp", "broken.tga"}));

    SetFallbackPictureReader(nullptr);
    // The same file that gave a picture above gives none once the fallback is gone.
    EXPECT_EQ(ReadPictureFile(dir.File("a.gif").c_str()), nullptr);
}

// Signatures as files begin, and beginnings that only look alike.
TEST(SniffPictureKind, KnowsTheSignatures) {
    auto sniff = [](std::string bytes) {
        return SniffPictureKind(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    using std::string;
    // Heads with zero bytes need an explicit length, since a string built from a plain literal
    // ends at the first zero. The ftyp literals are split because \x18 followed directly by f
    // would read as one longer hex escape. Both BM heads are 18 bytes long, so length alone cannot
    // tell them apart.
    const struct {
        string head;
        PictureKind kind;
    } cases[] = {
        {string("\xFF\xD8\xFF\xE0", 4), PictureKind::Jpeg},
        {string("\xFF\xD8", 2), PictureKind::Unknown},
        {string("\x89PNG\r\n\x1a\n", 8), PictureKind::Png},
        {string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), PictureKind::Bmp},
        {string("BMP is a text file"), PictureKind::Unknown},
        {"GIF87a", PictureKind::Gif},
        {string("II*\0", 4), PictureKind::Tiff},
        {string("MM\0*", 4), PictureKind::Tiff},
        {string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureKind::Webp},
        {string("RIFF\x10\0\0\0WAVEfmt ", 16), PictureKind::Unknown},
        {string("\0\0\0\x18"
                "ftypheic\0\0\0\0mif1heic",
                24),
         PictureKind::Heif},
        {string("\0\0\0\x1c"
                "ftypmif1\0\0\0\0mif1avifmiaf",
                28),
         PictureKind::Avif},
        {string("\0\0\0\x18"
                "ftypisom\0\0\0\0isomiso2",
                24),
         PictureKind::Unknown},
    };
    for (auto& c : cases)
        EXPECT_EQ(sniff(c.head), c.kind) << c.head;
}
