// The readers over an open stream, for callers that hold the bytes in memory
// (fmemopen) or want a smaller size cap than the 1 GiB picture limit, such as
// the fuzz targets. The stream stays open and owned by the caller; the picture
// returned is owned by the caller.
#pragma once

#include "image/Dib.h"

#include <cstdio>

HDIB ReadBmpStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
HDIB ReadJpegStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);
HDIB ReadPngStream(std::FILE* f, uint64_t maxImageBytes = kMaxDibImageBytes);

// Opens `path`, reads it with `readStream` under the 1 GiB picture limit and
// closes it again: the body of every file reader.
HDIB ReadFileThrough(const char* path, HDIB (*readStream)(std::FILE*, uint64_t));
