#include "image/ReadPicture.h"
#include "platform/MemoryBlock.h"
#include "plugins/LocalMemory.h"
#include "plugins/SusiePluginHost.h"

#include <algorithm>
#include <cstring>

namespace {

// A 24-bit bottom-up picture becomes a picture in the pixel block itself: the
// block grows by the header and the rows move up in place. A large block is
// remapped rather than copied when it grows, so a picture near the size cap
// is never held twice. Null when the picture is not of that kind (the caller
// then copies it) or memory is short.
HDIB AdoptPixels(const void* header, size_t headerBytes, HLOCAL hBits) {
    SpiBitmapInfoHeader h;
    if (headerBytes < sizeof h) return nullptr;
    std::memcpy(&h, header, sizeof h);
    if (h.biSize != sizeof h || h.biBitCount != 24 || h.biCompression != 0 || h.biWidth <= 0 ||
        h.biHeight <= 0)
        return nullptr;
    const uint64_t image = uint64_t(DibStride(h.biWidth, 24)) * uint64_t(h.biHeight);
    const size_t have = LocalSize(hBits);
    if (image > kMaxDibImageBytes || have < image) return nullptr;
    void* block = TakeLocalBlock(hBits);
    if (!block) return nullptr;
    const size_t need = sizeof(BITMAPINFOHEADER) + size_t(image);
    auto* dib = static_cast<HDIB>(MemBlockResize(block, std::max(have, need)));
    if (!dib) {
        MemBlockFree(block);
        return nullptr;
    }
    std::memmove(dib + sizeof(BITMAPINFOHEADER), dib, size_t(image));
    BITMAPINFOHEADER* d = DibHeader(dib);
    *d = BITMAPINFOHEADER{};
    d->biSize = sizeof(BITMAPINFOHEADER);
    d->biWidth = h.biWidth;
    d->biHeight = h.biHeight;
    d->biPlanes = 1;
    d->biBitCount = 24;
    d->biCompression = BI_RGB;
    d->biSizeImage = uint32_t(image);
    // Spare room a plug-in decoded in goes back; a failed shrink keeps it.
    if (have > need)
        if (auto* smaller = static_cast<HDIB>(MemBlockResize(dib, need))) dib = smaller;
    return dib;
}

// What a plug-in's refusal tells the user.
PictureProblem ProblemOf(int result, int refusal) {
    if (result == SPI_FILE_READ_ERROR) return PictureProblem::Unreadable;
    switch (refusal) {
    case SPI_NOT_SUPPORT:
    case SPI_NO_FUNCTION:
        return PictureProblem::NotAPicture;
    case SPI_NO_MEMORY:
    case SPI_MEMORY_ERROR:
        return PictureProblem::TooLarge; // the shipped plug-ins' answer beyond the size cap
    default:
        return PictureProblem::Damaged;
    }
}

PictureRead ReadThroughHost(CSusiePluginHost& host, const char* path, const SpiRegionRequest* want,
                            SpiRegionAnswer* got, ReadOptions options) {
    HLOCAL hInfo = nullptr, hBits = nullptr;
    // The picture's own header gives its size: asking GetPictureInfo as well
    // would make the plug-in parse the file a second time.
    int refusal = SPI_NOT_SUPPORT;
    const int result =
        host.LoadPicture(path, &hInfo, &hBits, nullptr, &refusal, want, got, options);
    if (result != SPI_ALL_RIGHT) return PictureRead::Failed(ProblemOf(result, refusal));
    const void* header = LocalLock(hInfo);
    const void* bits = LocalLock(hBits);
    HDIB dib =
        header && bits && hInfo != hBits ? AdoptPixels(header, LocalSize(hInfo), hBits) : nullptr;
    // The plug-in's picture is untrusted: the block sizes bound every read.
    if (!dib && header && bits && LocalSize(hBits))
        dib = DibFromPackedDib(header, LocalSize(hInfo), bits, LocalSize(hBits));
    LocalUnlock(hInfo);
    LocalUnlock(hBits);
    LocalFree(hInfo);
    LocalFree(hBits);
    PictureRead read;
    read.picture = dib;
    // The plug-in's picture was there; only its header or size was unusable.
    if (!dib) read.problem = PictureProblem::Damaged;
    return read;
}

} // namespace

PictureRead ReadPluginPictureWithReason(CSusiePluginHost& host, const char* path,
                                        ReadOptions options) {
    return ReadThroughHost(host, path, nullptr, nullptr, options);
}

PictureRead ReadPluginPicturePart(const char* path, const SpiRegionRequest& want,
                                  SpiRegionAnswer* got, ReadOptions options) {
    return ReadThroughHost(thePluginHost, path, &want, got, options);
}

PictureRead ReadPluginPictureWithReason(const char* path, ReadOptions options) {
    return ReadPluginPictureWithReason(thePluginHost, path, options);
}

HDIB ReadPluginPicture(CSusiePluginHost& host, const char* path, ReadOptions options) {
    return ReadPluginPictureWithReason(host, path, options).picture;
}

HDIB ReadPluginPicture(const char* path, ReadOptions options) {
    return ReadPluginPicture(thePluginHost, path, options);
}
