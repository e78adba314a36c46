/*
 * Turns a byte count and an image kind into Japanese texts for the user. The message and the
 * one-line readout both take their verdict from JudgeCarriers, and the fitted line reuses the
 * readout's text. A count of 0 or less stands for a failed measurement and never reaches the
 * carrier check.
 */
#include "phone/PhoneImageReadout.h"

#include "phone/CarrierRules.h"

#include <cstdio>

namespace {

// `pattern` must hold exactly one %d, which the cast to int matches; a text over 511 bytes is cut.
std::string Format(const char* pattern, long bytes) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, int(bytes));
    return text;
}

} // namespace

std::string SizeCheckMessage(long bytes, bool png) {
    if (bytes <= 0) return "なんらかの問題でファイルの保存が出来ません。";
    const CarrierVerdict verdict = JudgeCarriers(bytes, png);
    // J-Sky is reported NG here without testing verdict.jsky: this relies on its limit being the
    // lower one, 6 KB against 7 KB in the text.
    if (png && !verdict.ezweb)
        return Format("[PNG %d バイト]\nJ-Sky : NG !!\neZweb : NG !!\n"
                      "J-Sky用のPNGファイルは 6 KB 以内にしてください。\n"
                      "eZweb用のPNGファイルは 7 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    if (png && !verdict.jsky)
        return Format("[PNG %d バイト]\neZweb : OK !!\nJ-Sky : NG !!\n"
                      "J-Sky用のPNGファイルは 6 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    if (!png && !verdict.jsky)
        return Format("[JPEG %d バイト]\nJ-Sky : NG !!\n"
                      "J-Sky用のJPEGファイルは 6 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    return Format(png ? "PNG %d バイト OK !" : "JPEG %d バイト OK !", bytes);
}

std::string SizeReadout(long bytes, bool png) {
    if (bytes <= 0) return "サイズを測れません";
    const CarrierVerdict verdict = JudgeCarriers(bytes, png);
    char text[160];
    if (png)
        std::snprintf(text, sizeof text, "PNG %ld バイト  J-Sky %s / eZweb %s", bytes,
                      verdict.jsky ? "OK" : "NG", verdict.ezweb ? "OK" : "NG");
    else
        std::snprintf(text, sizeof text, "JPEG %ld バイト  J-Sky %s", bytes,
                      verdict.jsky ? "OK" : "NG");
    return text;
}

std::string FittedChoice(const PhoneImageResult& r) {
    if (!r.fitted || r.bytes <= 0) return {};
    char choice[32];
    if (r.png)
        std::snprintf(choice, sizeof choice, "%d色", r.image ? DibColorCount(r.image.get()) : 0);
    else
        std::snprintf(choice, sizeof choice, "画質 %d%s", r.jpegSetting.quality,
                      r.jpegSetting.tuning.fullChroma ? " 4:4:4" : "");
    return choice;
}

// For a fitted 23-colour PNG of 5987 bytes, the readout "PNG 5987 バイト ..." is cut at its first
// space and "23色" takes the place of "PNG".
std::string PhoneImageReadout(const PhoneImageResult& r) {
    const std::string verdict = SizeReadout(r.bytes, r.png);
    // The failure text has no space, so find would give npos and substr would throw; this return
    // keeps it away from the splice below.
    if (!r.fitted || r.bytes <= 0) return verdict;
    // The size check's verdict on every carrier, after the kind's name: the
    // readout and the size check never judge differently.
    return FittedChoice(r) + verdict.substr(verdict.find(' '));
}
