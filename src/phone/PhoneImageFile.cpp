#include "phone/PhoneImageFile.h"

#include "image/DibPtr.h"
#include "image/WritePicture.h"
#include "platform/Paths.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr long kJSkyLimit = 6000;  // bytes, PNG and JPEG
constexpr long kEzwebLimit = 7000; // bytes, PNG only

// JPEG needs 24-bit rows; a palette phone image is widened for it rather
// than handed over as bytes of the wrong depth.
int WriteJpegAnyDepth(const char* path, HDIB image, int quality) {
    if (!image) return 0;
    DibPtr wide;
    const HDIB rows = As24(image, wide);
    return rows ? WriteJpegFile(path, rows, quality) : 0;
}

std::string Format(const char* pattern, long bytes) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, int(bytes));
    return text;
}

} // namespace

int WritePhoneImage(const std::string& path, HDIB phoneImage, int jpegQuality) {
    const std::string ext = GetExtensionPart(path);
    if (EqualsNoCase(ext, ".png")) return WritePngFile(path.c_str(), phoneImage);
    if (EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg"))
        return WriteJpegAnyDepth(path.c_str(), phoneImage, jpegQuality);
    return 0;
}

long MeasurePhoneImage(const std::string& tempPath, HDIB phoneImage, bool png, int jpegQuality) {
    const int ok = png ? WritePngFile(tempPath.c_str(), phoneImage)
                       : WriteJpegAnyDepth(tempPath.c_str(), phoneImage, jpegQuality);
    struct stat st;
    if (!ok || ::stat(tempPath.c_str(), &st) != 0) return 0;
    return long(st.st_size);
}

std::string SizeCheckMessage(long bytes, bool png) {
    if (bytes <= 0) return "なんらかの問題でファイルの保存が出来ません。";
    if (png && bytes > kEzwebLimit)
        return Format("[PNG %d バイト]\nJ-Sky : NG !!\neZweb : NG !!\n"
                      "J-Sky用のPNGファイルは 6 KB 以内にしてください。\n"
                      "eZweb用のPNGファイルは 7 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    if (png && bytes > kJSkyLimit)
        return Format("[PNG %d バイト]\neZweb : OK !!\nJ-Sky : NG !!\n"
                      "J-Sky用のPNGファイルは 6 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    if (!png && bytes > kJSkyLimit)
        return Format("[JPEG %d バイト]\nJ-Sky : NG !!\n"
                      "J-Sky用のJPEGファイルは 6 KB 以内にしてください。\n"
                      "（色数を減らしたり、画像のサイズを小さくしたりしてください）",
                      bytes);
    return Format(png ? "PNG %d バイト OK !" : "JPEG %d バイト OK !", bytes);
}
