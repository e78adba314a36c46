#include "phone/PhoneImageFile.h"

#include "platform/AtomicFile.h"
#include "image/DibPtr.h"
#include "image/EncodePicture.h"
#include "image/ReadPictureStream.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>

namespace {

std::string Format(const char* pattern, long bytes) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, int(bytes));
    return text;
}

} // namespace

bool EncodePhoneImage(HDIB phoneImage, bool png, int jpegQuality, std::vector<uint8_t>* out) {
    if (png) return EncodePng(phoneImage, out);
    // JPEG needs 24-bit rows; a palette phone image is widened for it rather
    // than handed over as bytes of the wrong depth.
    DibPtr wide;
    JpegTuning tuning;
    tuning.optimizeHuffman = jpegQuality & kJpegOptimized;
    tuning.fullChroma = jpegQuality & kJpegFullChroma;
    return EncodeJpeg(As24(phoneImage, wide), JpegQualityOf(jpegQuality), out, tuning);
}

HDIB DecodeJpegBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    std::FILE* stream = ::fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    if (!stream) return nullptr;
    HDIB decoded = ReadJpegStream(stream);
    std::fclose(stream);
    return decoded;
}

HDIB DecodedJpegPhoneImage(HDIB phoneImage, int jpegQuality) {
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, false, jpegQuality, &bytes)) return nullptr;
    return DecodeJpegBytes(bytes);
}

int WritePhoneImage(const std::string& path, HDIB phoneImage, int jpegQuality) {
    const std::string ext = GetExtensionPart(path);
    const bool png = EqualsNoCase(ext, ".png");
    if (!png && !EqualsNoCase(ext, ".jpg") && !EqualsNoCase(ext, ".jpeg")) return 0;
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, png, jpegQuality, &bytes)) return 0;
    return WriteAtomicFile(path.c_str(), bytes.data(), bytes.size()) ? 1 : 0;
}

long MeasurePhoneImage(const std::string& tempPath, HDIB phoneImage, bool png, int jpegQuality) {
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(phoneImage, png, jpegQuality, &bytes)) {
        errno = 0;
        return 0;
    }
    if (!WriteAtomicFile(tempPath.c_str(), bytes.data(), bytes.size())) return 0;
    return long(bytes.size());
}

CarrierVerdict JudgeCarriers(long bytes, bool png) {
    return {bytes > 0 && bytes <= kJSkyLimit, png && bytes > 0 && bytes <= kEzwebPngLimit};
}

std::string SizeCheckMessage(long bytes, bool png) {
    if (bytes <= 0) return "なんらかの問題でファイルの保存が出来ません。";
    const CarrierVerdict verdict = JudgeCarriers(bytes, png);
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
