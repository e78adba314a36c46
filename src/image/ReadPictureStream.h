// The readers over an open stream, for callers that hold the bytes in memory
// (fmemopen) or want a smaller size cap than the 1 GiB picture limit, such as
// the fuzz targets. The stream stays open and owned by the caller; the picture
// returned is owned by the caller.
#pragma once

#include "image/Dib.h"
#include "image/PictureRead.h"
#include "image/ReadOptions.h"

#include <cstdint>
#include <cstdio>

// Whether a reader may make a `bits`-deep picture of this size. Whatever its
// depth, the picture is widened to 24 bits in the end, so that size must fit
// the cap before anything is decoded. A picture of another depth is held
// together with its 24-bit copy while it is widened: the two must fit in the
// cap and 3/8 of it more, the same room the JPEG decoder has for its own
// buffers, so that the whole stays well within one and a half times the cap.
inline uint64_t PictureWorkingRoom(uint64_t maxImageBytes) {
    return maxImageBytes / 8 * 3;
}
inline bool FitsPictureCap(int64_t width, int64_t height, int bits, uint64_t maxImageBytes) {
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    const uint64_t wide = uint64_t(DibStride(width, 24)) * uint64_t(height);
    const uint64_t own = uint64_t(DibStride(width, bits)) * uint64_t(height);
    if (wide > maxImageBytes || own > maxImageBytes) return false;
    return bits == 24 || own + wide <= maxImageBytes + PictureWorkingRoom(maxImageBytes);
}

// The picture, or why there is none, and whether the file held all of it.
// `options` say whether the JPEG and PNG readers apply the recorded
// orientation and profile; a BMP records neither.
PictureRead ReadBmpPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes,
                           ReadOptions options = {});
PictureRead ReadJpegPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes,
                            ReadOptions options = {});
PictureRead ReadPngPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes,
                           ReadOptions options = {});
// The same pictures alone.
HDIB ReadBmpStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
HDIB ReadJpegStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes,
                    ReadOptions options = {});
HDIB ReadPngStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes,
                   ReadOptions options = {});

// Opens `path`, reads it with `readStream` under the 1 GiB picture limit and
// closes it again: the body of every file reader. Unreadable when the file
// cannot be opened.
using StreamReader = PictureRead (*)(std::FILE*, uint64_t, ReadOptions);
PictureRead ReadFileThrough(const char* path, StreamReader readStream, ReadOptions options);
