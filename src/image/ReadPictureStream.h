// The readers over an open stream, for callers that hold the bytes in memory
// (fmemopen) or want a smaller size cap than the 1 GiB picture limit, such as
// the fuzz targets. The stream stays open and owned by the caller; the picture
// returned is owned by the caller.
#pragma once

#include "image/Dib.h"
#include "image/PictureRead.h"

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
PictureRead ReadBmpPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
PictureRead ReadJpegPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
PictureRead ReadPngPicture(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
// The same pictures alone.
HDIB ReadBmpStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
HDIB ReadJpegStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
HDIB ReadPngStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);

// Opens `path`, reads it with `readStream` under the 1 GiB picture limit and
// closes it again: the body of every file reader. Unreadable when the file
// cannot be opened.
PictureRead ReadFileThrough(const char* path, PictureRead (*readStream)(std::FILE*, uint64_t));
