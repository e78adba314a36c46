// TEST SHIM (see shim/README.md): writes only a format signature and the
// pixel bytes, enough for the dialog tests to tell PNG from JPEG.
#include "phone/SizeCheck.h"
#include "platform/Paths.h"

#include <cstdio>
#include <string>

namespace {
// Refuses a null image before opening, so an existing file is not truncated for it. The rows are
// written with their padding and taken as 24-bit: a 40 × 30 picture gives 4 + 120 * 30 = 3604
// bytes as PNG.
int WriteSigned(const std::string& path, HDIB image, bool png) {
    if (!image) return 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const char* magic = png ? "\x89PNG" : "\xFF\xD8";
    std::fwrite(magic, 1, png ? 4 : 2, f);
    std::fwrite(DibBits(image), 1, size_t(DibStride(DibWidth(image), 24) * DibHeight(image)), f);
    return std::fclose(f) == 0;
}
} // namespace

// The extension alone picks the signature, in either case; any other extension returns 0 without
// creating a file.
int WritePhoneImage(const std::string& path, HDIB image, int) {
    const std::string ext = GetExtensionPart(path);
    if (EqualsNoCase(ext, ".png")) return WriteSigned(path, image, true);
    if (EqualsNoCase(ext, ".jpg") || EqualsNoCase(ext, ".jpeg"))
        return WriteSigned(path, image, false);
    return 0;
}

// Measures by seeking to the end, and leaves the file there for the caller to compare.
long MeasurePhoneImage(const std::string& tempPath, HDIB image, bool png, int) {
    if (!WriteSigned(tempPath, image, png)) return 0;
    FILE* f = std::fopen(tempPath.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Zero, the failure result of MeasurePhoneImage, selects the error text.
std::string SizeCheckMessage(long bytes, bool png) {
    if (bytes <= 0) return "なんらかの問題でファイルの保存が出来ません。";
    return std::string(png ? "PNG " : "JPEG ") + std::to_string(bytes) + " バイト";
}
