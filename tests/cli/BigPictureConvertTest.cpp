// Pictures with a side of 32768 pixels or more, converted: the phone image
// shows the picture's own pixels (all black here), never memory beside it.
#include "PictureFiles.h"
#include "TestDibs.h"
#include "cli/RunConvert.h"
#include "image/ReadPicture.h"
#include "image/WritePicture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

int Convert(const std::string& in, const std::string& out) {
    ConvertOptions o;
    o.input = in;
    o.output = out;
    o.formatIndex = 8; // PNG, 256 colours: every colour the picture brings survives
    o.ratioLock = true;
    std::FILE* sink = std::tmpfile();
    const int status = RunConvert(o, sink, sink);
    std::fclose(sink);
    return status;
}

TEST(Convert, LongSidedPicturesGiveTheirOwnPixels) {
    // With the ratio lock: unlocked, a side this thin would give a phone
    // image 0 pixels across. (libpng writes no PNG wider than a million.)
    const struct {
        int w, h;
        const char* ext;
    } cases[] = {
        {1, 40000, ".png"}, {40000, 1, ".png"},   {1, 65500, ".png"},   {65500, 1, ".jpg"},
        {1, 65500, ".jpg"}, {1000000, 1, ".png"}, {40000, 100, ".png"}, {100, 40000, ".png"},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + c.ext);
        DibPtr black(CreateDib(24, c.w, c.h));
        ASSERT_TRUE(black);
        const std::string in = dir.File(std::string("big") + c.ext);
        const std::string out = dir.File("phone.png");
        ASSERT_TRUE(std::string(c.ext) == ".png" ? WritePngFile(in.c_str(), black.get())
                                                 : WriteJpegFile(in.c_str(), black.get(), 90));
        black.reset();
        ASSERT_EQ(Convert(in, out), kExitOk);
        DibPtr phone(ReadPictureFile(out.c_str()));
        ASSERT_TRUE(phone);
        int lit = 0;
        for (int y = 0; y < DibHeight(phone.get()); ++y)
            for (int x = 0; x < DibWidth(phone.get()); ++x)
                lit += (Px(phone.get(), x, y) & 0xF8F8F8) != 0; // JPEG black may be off by a little
        EXPECT_EQ(lit, 0);
    }
}

} // namespace
