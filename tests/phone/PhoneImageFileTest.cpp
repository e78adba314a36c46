/*
 * Checks the writing and measuring of phone images and the size message shown for each carrier.
 * Images are written into a scratch folder and read back, so a success code alone is not trusted.
 * A size of zero stands for failure throughout: measuring returns it and the message function
 * turns it into an error text.
 */
#include "phone/PhoneImageFile.h"
#include "../image/PictureFiles.h"
#include "../image/TestDibs.h"
#include "image/ReadPicture.h"
#include "phone/PhoneImageReadout.h"

#include <gtest/gtest.h>

TEST(SizeCheck, MessageAtEachLimit) {
    // The limits are inclusive: 6000 bytes still passes and 6001 fails for J-Sky, and 7000 against
    // 7001 does the same for eZweb. JPEG is judged against the 6000 limit alone, so 9000 bytes
    // names one carrier.
    const struct {
        long bytes;
        bool png;
        const char* text;
    } cases[] = {
        {0, true, "なんらかの問題でファイルの保存が出来ません。"},
        {-1, false, "なんらかの問題でファイルの保存が出来ません。"},
        {1, false, "JPEG 1 バイト OK !"},
        {6000, true, "PNG 6000 バイト OK !"},
        {6000, false, "JPEG 6000 バイト OK !"},
        {6001, true,
         "[PNG 6001 バイト]\neZweb : OK !!\nJ-Sky : NG !!\nJ-Sky用のPNGファイルは 6 KB "
         "以内にしてください。\n（色数を減らしたり、画像のサイズを小さくしたりしてください）"},
        {7000, true,
         "[PNG 7000 バイト]\neZweb : OK !!\nJ-Sky : NG !!\nJ-Sky用のPNGファイルは 6 KB "
         "以内にしてください。\n（色数を減らしたり、画像のサイズを小さくしたりしてください）"},
        {7001, true,
         "[PNG 7001 バイト]\nJ-Sky : NG !!\neZweb : NG !!\nJ-Sky用のPNGファイルは 6 KB "
         "以内にしてください。\neZweb用のPNGファイルは 7 KB "
         "以内にしてください。\n（色数を減らしたり、画像のサイズを小さくしたりしてください）"},
        {6500, false,
         "[JPEG 6500 バイト]\nJ-Sky : NG !!\nJ-Sky用のJPEGファイルは 6 KB "
         "以内にしてください。\n（色数を減らしたり、画像のサイズを小さくしたりしてください）"},
        {9000, false,
         "[JPEG 9000 バイト]\nJ-Sky : NG !!\nJ-Sky用のJPEGファイルは 6 KB "
         "以内にしてください。\n（色数を減らしたり、画像のサイズを小さくしたりしてください）"},
    };
    for (auto& c : cases)
        EXPECT_EQ(SizeCheckMessage(c.bytes, c.png), c.text)
            << c.bytes << (c.png ? " PNG" : " JPEG");
}

TEST(SizeCheck, WritePhoneImageByExtension) {
    ScratchFolder dir;
    DibPtr palette(CreateDib(4, 6, 4)); // 16 default colours
    const struct {
        const char* name;
        int result;
        int readBits; // what ReadPngFile / ReadJpegFile give back, 0 = nothing
    } cases[] = {
        {"a.PNG", 1, 4}, {"b.jpg", 1, 24}, {"c.Jpeg", 1, 24}, {"d.gif", 0, 0}, {"e", 0, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        EXPECT_EQ(WritePhoneImage(path, palette.get(), JpegSetting{80}), c.result);
        HDIB back = c.readBits == 4 ? ReadPngFile(path.c_str()) : ReadJpegFile(path.c_str());
        EXPECT_EQ(back ? DibBitCount(back) : 0, c.readBits);
        FreeDib(back);
    }
    EXPECT_EQ(dir.Names().size(), 3u);
}

TEST(SizeCheck, MeasureGivesTheFileSizeOrZero) {
    ScratchFolder dir;
    DibPtr image(CoordinateDib(40, 30));
    // The name ends in neither format's extension, so the flag decides the encoding. The JPEG
    // replaces the PNG under the same path, and its size must not include leftover bytes.
    const std::string path = dir.File("m.tmp");
    const long png = MeasurePhoneImage(path, image.get(), true, {});
    EXPECT_EQ(png, long(ReadBytes(path).size()));
    EXPECT_TRUE(DibPtr(ReadPngFile(path.c_str())));
    const long jpeg = MeasurePhoneImage(path, image.get(), false, {});
    EXPECT_EQ(jpeg, long(ReadBytes(path).size()));
    EXPECT_TRUE(DibPtr(ReadJpegFile(path.c_str())));
    // The folder `none` was never created, so the write fails.
    EXPECT_EQ(MeasurePhoneImage(dir.File("none/m.tmp"), image.get(), true, {}), 0);
    EXPECT_EQ(MeasurePhoneImage(path, nullptr, false, {}), 0);
}
