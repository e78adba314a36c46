// PNG and JPEG encoding into memory. The file writers put these same bytes
// into their file, so a size measured here is the size a saved file has.
#pragma once

#include "image/Dib.h"
#include "image/JpegSetting.h"

#include <cstdint>
#include <vector>

// PNG of exactly signature, IHDR, PLTE (palette pictures), IDAT and IEND.
// 24-bit pictures become truecolour; 4- and 8-bit pictures become palette
// files of the same depth with biClrUsed entries. False, with `out` empty,
// for another depth, a palette that does not fit the depth, a pixel index
// past the palette, or a library failure.
bool EncodePng(HDIB dib, std::vector<uint8_t>* out);

// Baseline JFIF with the library's default parameters for RGB input, the
// setting's quality and the floating-point DCT, changed only as its tuning
// says; the picture must be 24-bit.
bool EncodeJpeg(HDIB dib, JpegSetting setting, std::vector<uint8_t>* out);
