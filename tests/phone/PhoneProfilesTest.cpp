/*
 * Checks the tables of phone screen sizes and output formats, and how picking a row fills an
 * `OutputSettings`. Each row packs its values into one 32-bit item, which the tests compare with
 * the decoded fields. Profile list positions are one higher than table positions, because list row
 * 0 is the custom size. Size and format are chosen independently, and an index outside its table
 * falls back to a default.
 */
#include "phone/PhoneProfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(PhoneProfiles, TableRows) {
    // The rows below index the table directly, so the count is asserted before anything is read.
    // The last sample, 79, is the table's final entry.
    ASSERT_EQ(kPhoneProfileCount, 79);
    const struct {
        int listIndex;
        char carrier;
        int colourClass;
        const char* label;
        int width, height;
    } rows[] = {
        {1, 'J', 8, "J-P02(着信/アラーム)", 48, 35},
        {16, 'J', 8, "J-SH04(壁紙)", 96, 130},
        {22, 'J', 16, "J-SH05(待受/壁紙)", 120, 160},
        {27, 'J', 8, "J-T04(待受/壁紙/アラーム/Web)", 96, 90},
        {33, 'J', 8, "J-SA02(壁紙・大/電源ON/OFF)", 96, 92},
        {56, 'E', 1, "TS02", 96, 72},
        {70, 'E', 8, "HI11 C302H", 120, 75},
        {76, 'E', 2, "C405SA(時計ON)", 120, 96},
        {79, 'E', 8, "C407H(待受)", 120, 112},
    };
    for (const auto& r : rows) {
        const PhoneProfile& p = kPhoneProfiles[r.listIndex - 1];
        EXPECT_EQ(p.carrier, r.carrier) << r.listIndex;
        EXPECT_EQ(p.colorClass, r.colourClass) << r.listIndex;
        EXPECT_STREQ(p.label, r.label);
        EXPECT_EQ(p.width, r.width) << r.listIndex;
        EXPECT_EQ(p.height, r.height) << r.listIndex;

        OutputSettings s;
        std::string text;
        uint32_t item = 0;
        ASSERT_TRUE(ProfileRow(s, r.listIndex, &text, &item));
        EXPECT_EQ(text, r.label);
        // Height sits in the upper 16 bits and width in the lower: 48 x 35 becomes 35 * 65536 +
        // 48.
        EXPECT_EQ(item, uint32_t(r.height * 65536 + r.width));
        SelectProfile(s, r.listIndex);
        EXPECT_EQ(s.profileIndex, r.listIndex);
        EXPECT_EQ(s.targetWidth, r.width);
        EXPECT_EQ(s.targetHeight, r.height);
    }
    // The bytes after each label are zero, as the fixed-width rows store them.
    for (int i = 0; i < kPhoneProfileCount; ++i) {
        const PhoneProfile& p = kPhoneProfiles[i];
        for (size_t b = std::strlen(p.label); b < sizeof p.label; ++b)
            ASSERT_EQ(p.label[b], 0) << i;
    }
}

TEST(OutputFormats, ListAndDecoding) {
    // The upper half of an item is a colour count for PNG and a quality for JPEG; the lower half
    // holds the kind and its options. 0x000C0001 is PNG with 12 colours. The stored quality, not
    // the label, is what counts: "JPEG 60%" holds 0x0032, so the setting becomes 50.
    const struct {
        const char* text;
        uint32_t item;
        uint16_t flags;
        int colours;
        int quality; // 0: a PNG row, the quality stays as it was
    } formats[] = {
        {"PNG グレースケール 16色", 0x00100011, OF_KIND_PNG | OF_GRAY, 16, 0},
        {"PNG グレースケール 256色", 0x01000011, OF_KIND_PNG | OF_GRAY, 256, 0},
        {"PNG 最適化 8色", 0x00080001, OF_KIND_PNG, 8, 0},
        {"PNG 最適化 12色", 0x000C0001, OF_KIND_PNG, 12, 0},
        {"PNG 最適化 16色", 0x00100001, OF_KIND_PNG, 16, 0},
        {"PNG 最適化 32色", 0x00200001, OF_KIND_PNG, 32, 0},
        {"PNG 最適化 64色", 0x00400001, OF_KIND_PNG, 64, 0},
        {"PNG 最適化 128色", 0x00800001, OF_KIND_PNG, 128, 0},
        {"PNG 最適化 256色", 0x01000001, OF_KIND_PNG, 256, 0},
        {"PNG WebSafe Color 256色", 0x01000021, OF_KIND_PNG | OF_WEBSAFE, 256, 0},
        {"PNG FullColor", 0x00000001, OF_KIND_PNG, 0, 0},
        {"JPEG 60%", 0x00320002, OF_KIND_JPEG, 0, 50},
        {"JPEG 70%", 0x00410002, OF_KIND_JPEG, 0, 65},
        {"JPEG 80%", 0x004B0002, OF_KIND_JPEG, 0, 75},
        {"JPEG 90%", 0x005A0002, OF_KIND_JPEG, 0, 90},
    };
    // Comparing the counts first keeps the loop from indexing past either table.
    ASSERT_EQ(kOutputFormatCount, int(std::size(formats)));
    for (int i = 0; i < kOutputFormatCount; ++i) {
        const auto& f = formats[i];
        EXPECT_STREQ(kOutputFormats[i].text, f.text);
        EXPECT_EQ(kOutputFormats[i].itemData, f.item) << i;
        OutputSettings s;
        // 33 is a quality that no row uses, so finding it afterwards proves that a PNG row left
        // the field alone.
        s.jpegSetting.quality = 33;
        SelectFormat(s, i);
        EXPECT_EQ(s.formatIndex, i);
        EXPECT_EQ(s.formatFlags, f.flags) << i;
        EXPECT_EQ(s.colorCount, f.colours) << i;
        EXPECT_EQ(s.jpegSetting.quality, f.quality ? f.quality : 33) << i;
    }
}

TEST(OutputSettings, FirstStartAndFallbacks) {
    // 80 is the first index past the 79 profiles. Starting from a size of -7 shows that the
    // fallback really writes 80 x 80 and does not merely keep what was there.
    const int badProfiles[] = {0, -1, 80, 100000};
    for (int index : badProfiles) {
        OutputSettings s;
        s.targetWidth = s.targetHeight = -7;
        SelectProfile(s, index);
        EXPECT_EQ(s.profileIndex, 0) << index;
        EXPECT_EQ(s.targetWidth, 80) << index;
        EXPECT_EQ(s.targetHeight, 80) << index;
    }
    // Row 3 is in the list as the reference that the others must match; 15 is the first index past
    // the table.
    const int badFormats[] = {3, -1, 15, 1 << 30};
    for (int index : badFormats) {
        OutputSettings s;
        SelectFormat(s, index);
        EXPECT_EQ(s.formatIndex, 3) << index;
        EXPECT_EQ(s.formatFlags, OF_KIND_PNG) << index;
        EXPECT_EQ(s.colorCount, 12) << index;
    }
    // Nothing has been selected on this object, so row 0 shows the size that a new one starts
    // with.
    OutputSettings s;
    std::string text;
    uint32_t item = 0;
    ASSERT_TRUE(ProfileRow(s, 0, &text, &item));
    EXPECT_EQ(text, "カスタムサイズ 80x80");
    EXPECT_EQ(item, 80u * 65536 + 80);
    EXPECT_FALSE(ProfileRow(s, 80, &text, &item));
}

TEST(OutputSettings, JpegQualitySurvivesPngChoice) {
    OutputSettings s;
    // The order matters: the JPEG row sets quality 75 and clears the colour count, then the PNG
    // row sets 32 colours and must leave the 75 for a later return to JPEG.
    SelectFormat(s, 13); // "JPEG 80%"
    EXPECT_EQ(s.jpegSetting.quality, 75);
    EXPECT_EQ(s.colorCount, 0);
    SelectFormat(s, 5); // "PNG 最適化 32色"
    EXPECT_EQ(s.colorCount, 32);
    EXPECT_EQ(s.jpegSetting.quality, 75);
}

TEST(OutputSettings, CustomSizeReplacesAndSelectsRowZero) {
    OutputSettings s;
    // Starting from a real profile, 96 x 130 at row 16, shows that the custom size replaces the
    // index as well as both dimensions.
    SelectProfile(s, 16);
    SetCustomSize(s, 120, 90);
    EXPECT_EQ(s.profileIndex, 0);
    EXPECT_EQ(s.targetWidth, 120);
    EXPECT_EQ(s.targetHeight, 90);
    std::string text;
    uint32_t item = 0;
    ASSERT_TRUE(ProfileRow(s, 0, &text, &item));
    EXPECT_EQ(text, "カスタムサイズ 120x90");
    EXPECT_EQ(item, 90u * 65536 + 120);
    EXPECT_EQ(CustomProfileText(20, 180), "カスタムサイズ 20x180");
    // Each side is cut to 16 bits before packing: 65541 keeps 5, and -1 becomes 0xFFFF. An
    // oversized width therefore cannot spill into the height.
    EXPECT_EQ(ProfileItemData(65536 + 5, -1), 0xFFFF0005u);
}
