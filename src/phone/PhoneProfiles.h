// The built-in handset table and the output format list, with the item words
// that the output panel's two lists carry per row.
#pragma once

#include "image/JpegSetting.h"
#include "image/ResampleMode.h"

#include <cstdint>
#include <string>

struct PhoneProfile {
    char carrier;       // 'J' J-Sky, 'E' ezweb
    uint8_t colorClass; // 1, 2, 8 or 16
    char label[102];    // UTF-8 here
    int32_t width;
    int32_t height;
};

extern const PhoneProfile kPhoneProfiles[];
extern const int kPhoneProfileCount; // 79

constexpr uint16_t OF_KIND_PNG = 1;
constexpr uint16_t OF_KIND_JPEG = 2;
constexpr uint16_t OF_KIND_MASK = 0x0F;
constexpr uint16_t OF_GRAY = 0x10;
constexpr uint16_t OF_WEBSAFE = 0x20;

// Whether format flags (or a format's item word) name a PNG or a JPEG format.
constexpr bool IsPngFormat(uint32_t flags) {
    return (flags & OF_KIND_MASK) == OF_KIND_PNG;
}
constexpr bool IsJpegFormat(uint32_t flags) {
    return (flags & OF_KIND_MASK) == OF_KIND_JPEG;
}

struct OutputFormat {
    const char* text;
    uint32_t itemData;
};

extern const OutputFormat kOutputFormats[];
extern const int kOutputFormatCount; // 15

constexpr int kDefaultProfileIndex = 0;
constexpr int kDefaultFormatIndex = 3;
constexpr int kDefaultCustomSize = 80;
// Each side of a custom size, in pixels.
constexpr int kMinCustomSize = 20;
constexpr int kMaxCustomSize = 180;

// "カスタムサイズ %dx%d"
std::string CustomProfileText(int width, int height);
// Item word of a profile row: height in the high 16 bits, width in the low.
uint32_t ProfileItemData(int width, int height);

// What the two lists' selections produce, as the output panel holds it.
struct OutputSettings {
    int targetWidth = kDefaultCustomSize;
    int targetHeight = kDefaultCustomSize;
    ResampleMode resample = ResampleMode::Nearest; // how the selection becomes the target size
    uint16_t formatFlags = 0;
    int colorCount = 0;
    JpegSetting jpegSetting; // the JPEG format's quality, the default tuning
    int customWidth = kDefaultCustomSize;
    int customHeight = kDefaultCustomSize;
    int profileIndex = kDefaultProfileIndex;
    int formatIndex = kDefaultFormatIndex;
};

// Row text and item word of profile list index i (0 = the custom row).
// Returns false for an index outside the list.
bool ProfileRow(const OutputSettings& s, int index, std::string* text, uint32_t* item);
// Select profile list index i: sets profileIndex and the target size.
// An index outside the list falls back to the default row.
void SelectProfile(OutputSettings& s, int index);
// Select format list index i: flags, colour count, JPEG quality (a PNG row
// keeps the quality). An index outside the list falls back to the default.
void SelectFormat(OutputSettings& s, int index);
// Replaces the custom row's size and selects it.
void SetCustomSize(OutputSettings& s, int width, int height);
