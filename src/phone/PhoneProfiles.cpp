/*
 * Holds the list of phone screens and the list of output formats, and applies a chosen row of
 * either to the OutputSettings. Both kinds of row travel as a packed 32-bit item: a screen is
 * height over width, a format is colour count or quality over flags. The select functions unpack
 * the item into separate fields, which the conversion then reads. An index outside its list falls
 * back to the default row, so the settings end up describing a listed row. Profile index 0 is the
 * custom size, which has no table entry.
 */
#include "phone/PhoneProfiles.h"

#include <cstdio>

// Carrier, colour class, label, width, height; the comment is the list index.
const PhoneProfile kPhoneProfiles[] = {
    {'J', 8, "J-P02(着信/アラーム)", 48, 35},          // 1
    {'J', 8, "J-P02(待受)", 96, 78},                   // 2
    {'J', 8, "J-P02(電源ON/OFF)", 96, 105},            // 3
    {'J', 8, "J-P03(待受)", 96, 95},                   // 4
    {'J', 8, "J-P03(着信)", 48, 35},                   // 5
    {'J', 8, "J-P03(アラーム)", 48, 35},               // 6
    {'J', 8, "J-SH02(着信)", 96, 26},                  // 7
    {'J', 8, "J-SH02(待受/アラーム)", 96, 40},         // 8
    {'J', 8, "J-SH02(電源ON/OFF)", 96, 60},            // 9
    {'J', 8, "J-SH02(壁紙)", 96, 84},                  // 10
    {'J', 8, "J-SH03(着信)", 96, 38},                  // 11
    {'J', 8, "J-SH03(待受)", 96, 40},                  // 12
    {'J', 8, "J-SH03(アラーム)", 96, 51},              // 13
    {'J', 8, "J-SH03(壁紙/電源ON/OFF)", 96, 90},       // 14
    {'J', 8, "J-SH03(Web)", 96, 104},                  // 15
    {'J', 8, "J-SH04(壁紙)", 96, 130},                 // 16
    {'J', 8, "J-SH04(着信)", 96, 38},                  // 17
    {'J', 8, "J-SH04(アラーム)", 96, 51},              // 18
    {'J', 8, "J-SH04B(壁紙)", 96, 130},                // 19
    {'J', 8, "J-SH04B(着信)", 96, 98},                 // 20
    {'J', 8, "J-SH04B(アラーム)", 96, 51},             // 21
    {'J', 16, "J-SH05(待受/壁紙)", 120, 160},          // 22
    {'J', 16, "J-SH05(着信)", 120, 38},                // 23
    {'J', 16, "J-SH05(アラーム)", 120, 51},            // 24
    {'J', 8, "J-T04(着信)", 96, 54},                   // 25
    {'J', 8, "J-T04(電源ON/OFF)", 96, 72},             // 26
    {'J', 8, "J-T04(待受/壁紙/アラーム/Web)", 96, 90}, // 27
    {'J', 8, "J-SA02(着信)", 96, 26},                  // 28
    {'J', 8, "J-SA02(壁紙・小)", 96, 40},              // 29
    {'J', 8, "J-SA02(アラーム)", 96, 52},              // 30
    {'J', 8, "J-SA02(Web)", 96, 75},                   // 31
    {'J', 8, "J-SA02(壁紙・中)", 96, 80},              // 32
    {'J', 8, "J-SA02(壁紙・大/電源ON/OFF)", 96, 92},   // 33
    {'J', 8, "J-DN02(着信)", 120, 26},                 // 34
    {'J', 8, "J-DN02(アラーム)", 120, 40},             // 35
    {'J', 8, "J-DN02(電源ON/OFF)", 120, 68},           // 36
    {'J', 8, "J-DN02(壁紙)", 120, 94},                 // 37
    {'J', 8, "J-D03(着信)", 120, 36},                  // 38
    {'J', 8, "J-D03(アラーム)", 120, 52},              // 39
    {'J', 8, "J-D03(Web)", 120, 117},                  // 40
    {'J', 8, "J-D03(待受/壁紙/電源ON)", 120, 130},     // 41
    {'J', 8, "J-K03(着信/アラーム)", 120, 78},         // 42
    {'J', 8, "J-K03(壁紙/待受)", 120, 110},            // 43
    {'J', 8, "J-K03(Web)", 120, 113},                  // 44
    {'J', 8, "J-K03(電源ON/OFF)", 120, 143},           // 45
    {'J', 8, "J-K04(着信/アラーム)", 120, 78},         // 46
    {'J', 8, "J-K04(壁紙/待受)", 120, 110},            // 47
    {'J', 8, "J-K04(Web)", 120, 113},                  // 48
    {'J', 8, "J-K04(電源ON/OFF)", 120, 143},           // 49
    {'J', 8, "J-PE03(着信)", 120, 26},                 // 50
    {'J', 8, "J-PE03(アラーム)", 120, 40},             // 51
    {'J', 8, "J-PE03(電源ON/OFF)", 120, 68},           // 52
    {'J', 8, "J-PE03(壁紙)", 120, 126},                // 53
    {'J', 8, "J-N03(待受時)", 120, 126},               // 54
    {'J', 8, "J-N03(着信時)", 120, 42},                // 55
    {'E', 1, "TS02", 96, 72},                          // 56
    {'E', 1, "TK03", 96, 104},                         // 57
    {'E', 1, "TP01", 120, 78},                         // 58
    {'E', 1, "TT02", 120, 84},                         // 59
    {'E', 1, "TK01", 120, 90},                         // 60
    {'E', 8, "C308P", 120, 78},                        // 61
    {'E', 8, "C307K", 120, 90},                        // 62
    {'E', 8, "C305S", 120, 85},                        // 63
    {'E', 8, "C309H", 120, 113},                       // 64
    {'E', 8, "C310T(Web)", 96, 98},                    // 65
    {'E', 8, "C310T(待受)", 96, 112},                  // 66
    {'E', 1, "704G(D305P)", 120, 78},                  // 67
    {'E', 1, "705G(D306S)", 120, 85},                  // 68
    {'E', 1, "703G(D304K)", 120, 90},                  // 69
    {'E', 8, "HI11 C302H", 120, 75},                   // 70
    {'E', 8, "SN11 C305S", 120, 98},                   // 71
    {'E', 8, "TS11 C302T", 120, 84},                   // 72
    {'E', 8, "SY11 C303SA", 120, 90},                  // 73
    {'E', 8, "MA11 C306P", 120, 79},                   // 74
    {'E', 8, "C402DE", 120, 112},                      // 75
    {'E', 2, "C405SA(時計ON)", 120, 96},               // 76
    {'E', 2, "C405SA(時計OFF)", 120, 64},              // 77
    {'E', 8, "C406S", 120, 120},                       // 78
    {'E', 8, "C407H(待受)", 120, 112},                 // 79
};
// Counts the table alone. With the custom row in front, valid profile indexes run from 0 to this
// count inclusive.
const int kPhoneProfileCount = int(sizeof kPhoneProfiles / sizeof kPhoneProfiles[0]);
// A row added or removed stops the build here. The settings keep a row's position, not its label,
// so inserting a row in the middle makes every later index name a different phone.
static_assert(sizeof kPhoneProfiles / sizeof kPhoneProfiles[0] == 79);

// Kind in the low four bits, OF_GRAY and OF_WEBSAFE, and the colour count (or,
// for JPEG, the quality handed to the writer) in the high 16 bits.
const OutputFormat kOutputFormats[] = {
    {"PNG グレースケール 16色", 0x00100011},  // 0
    {"PNG グレースケール 256色", 0x01000011}, // 1
    {"PNG 最適化 8色", 0x00080001},           // 2
    {"PNG 最適化 12色", 0x000C0001},          // 3
    {"PNG 最適化 16色", 0x00100001},          // 4
    {"PNG 最適化 32色", 0x00200001},          // 5
    {"PNG 最適化 64色", 0x00400001},          // 6
    {"PNG 最適化 128色", 0x00800001},         // 7
    {"PNG 最適化 256色", 0x01000001},         // 8
    {"PNG WebSafe Color 256色", 0x01000021},  // 9
    {"PNG FullColor", 0x00000001},            // 10
    {"JPEG 60%", 0x00320002},                 // 11
    {"JPEG 70%", 0x00410002},                 // 12
    {"JPEG 80%", 0x004B0002},                 // 13
    {"JPEG 90%", 0x005A0002},                 // 14
};
const int kOutputFormatCount = int(sizeof kOutputFormats / sizeof kOutputFormats[0]);
// The format list has no custom row, so its indexes are the array's own, 0 to 14. As with the
// profiles, the settings store the position, and reordering rows changes what a stored index
// selects.
static_assert(sizeof kOutputFormats / sizeof kOutputFormats[0] == 15);

std::string CustomProfileText(int width, int height) {
    char text[64];
    std::snprintf(text, sizeof text, "カスタムサイズ %dx%d", width, height);
    return text;
}

// Packs height into the high half and width into the low half: 96 x 130 gives 0x00820060. Each
// side keeps only its low 16 bits, so 65536 becomes 0 and -1 becomes 65535. Without the cast on
// the width, a negative one would also overwrite the height's bits.
uint32_t ProfileItemData(int width, int height) {
    return uint32_t(uint16_t(height)) << 16 | uint16_t(width);
}

// Gives the label and packed size of a list row. Either output pointer may be null when the caller
// does not need it. On false neither output is written, so the caller must not read them.
bool ProfileRow(const OutputSettings& s, int index, std::string* text, uint32_t* item) {
    // The upper bound is inclusive because row 0 is the custom size: index 79 is the last table
    // entry, kPhoneProfiles[78].
    if (index < 0 || index > kPhoneProfileCount) return false;
    std::string t;
    uint32_t data;
    if (index == 0) {
        t = CustomProfileText(s.customWidth, s.customHeight);
        data = ProfileItemData(s.customWidth, s.customHeight);
    } else {
        const PhoneProfile& p = kPhoneProfiles[index - 1];
        t = p.label;
        data = ProfileItemData(p.width, p.height);
    }
    if (text) *text = t;
    if (item) *item = data;
    return true;
}

void SelectProfile(OutputSettings& s, int index) {
    uint32_t item;
    // A hand-edited index outside the list would otherwise leave the target
    // size unset.
    if (!ProfileRow(s, index, nullptr, &item)) {
        // The second call's result is not checked, so kDefaultProfileIndex must itself lie within
        // the list; otherwise `item` would be read uninitialised.
        index = kDefaultProfileIndex;
        ProfileRow(s, index, nullptr, &item);
    }
    // Stored after the fallback, so the index and the target size below describe the same row.
    s.profileIndex = index;
    s.targetWidth = int(item & 0xFFFF);
    s.targetHeight = int(item >> 16);
}

// Splits a format row into flags and a count. Row 2, 0x00080001, gives flags 0x0001 and 8 colours;
// row 10, 0x00000001, gives a count of 0, for which ReduceBaseImage makes no palette.
void SelectFormat(OutputSettings& s, int index) {
    if (index < 0 || index >= kOutputFormatCount) index = kDefaultFormatIndex;
    const uint32_t item = kOutputFormats[index].itemData;
    s.formatFlags = uint16_t(item & 0xFFFF);
    s.formatIndex = index;
    s.colorCount = int(item >> 16);
    // A PNG row leaves the quality of the last JPEG choice in place.
    if (IsJpegFormat(item)) {
        // Replaces the whole setting, so tuning left from an earlier one does not carry over. Row
        // 12, 0x00410002, gives quality 65: the number comes from the item, not from the label.
        s.jpegSetting = JpegSetting{int(item >> 16)};
        // The high half was a quality, not a count. Left in place, row 12 would make
        // ReduceBaseImage reduce the picture to 65 colours before the JPEG is written.
        s.colorCount = 0;
    }
}

// The custom fields must be set before SelectProfile, because row 0 is built from them. They stay
// in the settings when another profile is selected later, so row 0 still offers the last custom
// size. The target gets the sides after packing, hence only their low 16 bits.
void SetCustomSize(OutputSettings& s, int width, int height) {
    s.customWidth = width;
    s.customHeight = height;
    SelectProfile(s, 0);
}
