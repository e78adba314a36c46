// Picture readers. Each returns a new picture owned by the caller, or null
// when the file cannot be read; no reader shows a message. The JPEG and PNG
// readers turn the picture upright and into sRGB as the file records and
// the ReadOptions (image/ReadOptions.h) allow; the same file and the same
// options always give the same picture.
#pragma once

#include "image/Dib.h"
#include "image/PictureRead.h"
#include "image/ReadOptions.h"

// Chooses the reader by what the file is, whatever its name says: JPEG, PNG
// and BMP by their first bytes, anything else through the fallback reader
// (the plug-ins, which judge the file's head themselves). Only where neither
// recognises the content does the extension choose (.jpg/.jpeg/.jfif, .png,
// .bmp, for a BMP without its file header). The picture is 24-bit; without
// one the result says why (NoPlugin when the content is a kind that only
// plug-ins read and none did).
PictureRead ReadPictureFileWithReason(const char* path, ReadOptions options = {});
// The picture alone.
HDIB ReadPictureFile(const char* path, ReadOptions options = {});

// The reader for every other content; none (the default) refuses it. The
// plug-in host, which sits above the picture core, registers itself here when
// it loads its plug-ins. It answers NotAPicture when nothing it has
// recognises the file.
using PictureFileReader = PictureRead (*)(const char* path, ReadOptions options);
void SetFallbackPictureReader(PictureFileReader reader);

HDIB ReadBmpFile(const char* path);
HDIB ReadJpegFile(const char* path, ReadOptions options = {});
// The width and height a JPEG file declares, read from its header alone, as
// the readers will give it (exchanged when the orientation they apply turns
// it on its side); false when the header cannot be read.
bool ReadJpegSize(const char* path, int* width, int* height, ReadOptions options = {});
// Decodes at 1/scaleDenom of the size (1, 2, 4 or 8; other values give null)
// with the library's scaled inverse transform: the picture is
// ceil(width / scaleDenom) x ceil(height / scaleDenom), as ReadJpegFile's
// result would be at that size, and grey files keep their 8 bits.
HDIB ReadJpegFileScaled(const char* path, int scaleDenom, ReadOptions options = {});
// The same with what the read found (a file that broke off is `partial`).
PictureRead ReadJpegPictureScaled(const char* path, int scaleDenom, ReadOptions options = {});
HDIB ReadPngFile(const char* path, ReadOptions options = {});
