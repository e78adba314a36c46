#include "image/ReadPicture.h"

#include "platform/Paths.h"

#include <string>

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
    else
        p = ReadPluginPicture(path);
    if (!p || DibBitCount(p) == 24) return p;
    HDIB q = ConvertDibTo24(p);
    FreeDib(p);
    return q;
}
