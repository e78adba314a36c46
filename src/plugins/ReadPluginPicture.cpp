#include "image/ReadPicture.h"
#include "plugins/SusiePluginHost.h"

HDIB ReadPluginPicture(CSusiePluginHost& host, const char* path) {
    HLOCAL hInfo = nullptr, hBits = nullptr;
    SusiePictureInfo info = {};
    if (host.LoadPicture(path, &hInfo, &hBits, &info) != SPI_ALL_RIGHT) return nullptr;
    const void* header = LocalLock(hInfo);
    const void* bits = LocalLock(hBits);
    // The plug-in's picture is untrusted: the block sizes bound every read.
    HDIB dib = header && bits ? DibFromPackedDib(header, LocalSize(hInfo), bits, LocalSize(hBits))
                              : nullptr;
    LocalUnlock(hInfo);
    LocalUnlock(hBits);
    LocalFree(hInfo);
    LocalFree(hBits);
    LocalFree(info.hInfo);
    return dib;
}

HDIB ReadPluginPicture(const char* path) {
    return ReadPluginPicture(thePluginHost, path);
}
