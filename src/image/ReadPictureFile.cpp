#include "image/ReadPicture.h"

#include "platform/Paths.h"

#include <string>

namespace {
PictureFileReader g_pfnFallbackReader = nullptr;
} // namespace

void SetFallbackPictureReader(PictureFileReader reader) {
    g_pfnFallbackReader = reader;
}

HDIB ReadPictureFile(const char* path) {
    const char* ext = FindExtension(path);
    if (!ext) return nullptr;
    const std::string e = ext;
    HDIB p = nullptr;
    if (EqualsNoCase(e, ".bmp"))
        p = ReadBmpFile(path);
    else if (EqualsNoCase(e, ".png"))
        p = ReadPngFile(path);
    else if (EqualsNoCase(e, ".jpg") || EqualsNoCase(e, ".jpeg"))
        p = ReadJpegFile(path);
    else if (g_pfnFallbackReader)
        p = g_pfnFallbackReader(path);
    return TakeAs24(p);
}
