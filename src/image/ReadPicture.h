// Picture readers. Each returns a new picture owned by the caller, or null
// when the file cannot be read; no reader shows a message.
#pragma once

#include "image/Dib.h"

// Chooses the reader by the file's extension (case-insensitive): .bmp, .png,
// .jpg/.jpeg, anything else through the plug-ins. The result is 24-bit.
HDIB ReadPictureFile(const char* path);

HDIB ReadBmpFile(const char* path);
HDIB ReadJpegFile(const char* path);
HDIB ReadPngFile(const char* path);
// The plug-in branch (plugins/): the first plug-in that accepts and decodes
// the file gives the picture.
HDIB ReadPluginPicture(const char* path);
