// Turning a plug-in's picture upright and into sRGB as its file records,
// unless the host's flag asks for it as stored (SPI_KEEP_ORIENTATION,
// SPI_KEEP_COLOURS).
#pragma once

#include "PluginCommon.h"
#include "image/ExifOrientation.h"

#include <cstddef>
#include <cstdint>

namespace spi {

inline bool WantsOrientation(unsigned flag) {
    return (flag & SPI_KEEP_ORIENTATION) == 0;
}
inline bool WantsColours(unsigned flag) {
    return (flag & SPI_KEEP_COLOURS) == 0;
}

// Orientations 5 to 8 (EXIF and TIFF numbering) store the picture on its side.
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Replaces `pic` with its upright form for orientation 2 to 8 (1 and other
// values leave it). False when the new picture cannot be made; `pic` is then
// as it was.
bool MakeUpright(Picture24& pic, int orientation);

// Converts the picture's rows in place from an ICC profile to sRGB, relative
// colorimetric with black-point compensation. `greySamples`: the file's
// samples were grey (then only a grey profile fits, applied as a tone curve
// to each channel); otherwise only an RGB profile fits. False, with the
// picture untouched, when the profile is over the cost limits
// (image/IccProfileCost.h), lcms refuses it or it does not fit.
bool IccToSrgb(Picture24& pic, const uint8_t* icc, size_t size, bool greySamples = false);

// The same from colour primaries (CIE xy of red, green, blue and white) and
// a transfer characteristic numbered as in ITU-T H.273 (1, 6, 14, 15: BT.709;
// 4: gamma 2.2; 5: gamma 2.8; 8: linear; 13: sRGB). False when there is
// nothing to do (sRGB already) or the values are not usable.
bool PrimariesToSrgb(Picture24& pic, const float xy[8], int transfer);

} // namespace spi
