// The phone image as a file: encoded, written by extension, written and
// measured for the size check.
#pragma once

#include "image/Dib.h"
#include "image/JpegSetting.h"

#include <cstdint>
#include <string>
#include <vector>

// ".png" writes PNG, ".jpg" and ".jpeg" write JPEG with `jpegSetting`, in
// any letter case; any other extension writes nothing. 1 on success, else 0.
int WritePhoneImage(const std::string& path, HDIB phoneImage, JpegSetting jpegSetting);

// The phone image encoded as PNG when `png`, else as JPEG (a palette image is
// widened for it) with `jpegSetting`. False, with `out` empty, on any
// failure.
bool EncodePhoneImage(HDIB phoneImage, bool png, JpegSetting jpegSetting,
                      std::vector<uint8_t>* out);

// JPEG bytes held in memory, decoded: a new 24-bit picture owned by the
// caller, null when they do not decode.
HDIB DecodeJpegBytes(const std::vector<uint8_t>& bytes);

// The phone image as it looks once saved as JPEG with `jpegSetting`: encoded
// and decoded again, artefacts included. A new 24-bit picture owned by the
// caller, null on any failure; the phone image is only read.
HDIB DecodedJpegPhoneImage(HDIB phoneImage, JpegSetting jpegSetting);

// Writes the image to `tempPath` as PNG when `png`, else as JPEG with
// `jpegSetting`, and returns
// its size in bytes, 0 on any failure (errno then says why the file could not
// be written, 0 when encoding failed). The size is that of the encoded bytes;
// the file only keeps them.
long MeasurePhoneImage(const std::string& tempPath, HDIB phoneImage, bool png,
                       JpegSetting jpegSetting);
