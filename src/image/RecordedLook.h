// What a picture file records about how it is to be shown: the camera's
// orientation (EXIF) and the colour profile its samples are in (ICC). The
// readers apply both by default so that everything after reading works on an
// upright picture in sRGB; a picture that records neither is read unchanged.
#pragma once

#include "image/Dib.h"
#include "image/ExifOrientation.h"

#include <cstddef>
#include <cstdint>

struct RecordedLookUse {
    bool orientation = true;  // turn and mirror as the EXIF orientation says
    bool colorProfile = true; // convert from an embedded ICC profile to sRGB
};

// Process-wide choice read by every picture reader (and handed to the
// shipped plug-ins). Set it before reading starts; reading threads only read it.
void SetRecordedLookUse(RecordedLookUse use);
RecordedLookUse GetRecordedLookUse();

// Orientations 5 to 8 store the picture on its side.
inline bool OrientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Takes ownership of `dib` and returns it turned and mirrored upright for an
// orientation 1 to 8: itself for 1 (or any other value), else a new picture
// (the original is freed). Null when the new picture cannot be made.
HDIB TakeUpright(HDIB dib, int orientation);

// Converts the picture in place from the ICC profile `icc` to sRGB, relative
// colorimetric with black-point compensation: the rows of a 24-bit picture or
// the colour table of a palette picture. `greySamples`: the file's samples
// were grey (then only a grey profile fits, applied as a tone curve to each
// channel); otherwise only an RGB profile fits. False, with the picture
// untouched, when lcms refuses the profile or it does not fit.
bool ConvertDibToSrgb(HDIB dib, const uint8_t* icc, size_t size, bool greySamples);

// A CMYK profile's transform from 4-byte CMYK rows to blue, green, red rows,
// for readers that meet CMYK samples. `inverted`: the samples are amounts of
// light left (Adobe's inverted CMYK), not of ink. Null when the profile is
// refused or is not CMYK. Free with FreeCmykToSrgb.
struct CmykToSrgb;
CmykToSrgb* MakeCmykToSrgb(const uint8_t* icc, size_t size, bool inverted);
void CmykRowToSrgb(CmykToSrgb* t, const uint8_t* cmyk, uint8_t* bgr, int width);
void FreeCmykToSrgb(CmykToSrgb* t);
