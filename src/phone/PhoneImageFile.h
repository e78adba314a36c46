// The phone image as a file: written by extension, written and measured for
// the size check, and the carriers' size-check message.
#pragma once

#include "image/Dib.h"

#include <string>

// ".png" writes PNG, ".jpg" and ".jpeg" write JPEG with `jpegQuality`, in any
// letter case; any other extension writes nothing. 1 on success, else 0.
int WritePhoneImage(const std::string& path, HDIB phoneImage, int jpegQuality);

// Writes the image to `tempPath` as PNG when `png`, else as JPEG, and returns
// its size in bytes, 0 on any failure.
long MeasurePhoneImage(const std::string& tempPath, HDIB phoneImage, bool png, int jpegQuality);

// The message the size check shows for a file of `bytes` bytes.
std::string SizeCheckMessage(long bytes, bool png);
