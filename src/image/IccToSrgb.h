// Colours recorded in a profile brought to sRGB through Little CMS 2:
// relative colorimetric with black-point compensation, so colours inside sRGB
// keep their values, those outside are clipped, and the darkest tone of the
// profile maps to sRGB's black so that shadows keep their detail. A profile
// over the cost limits (image/IccProfileCost.h) is refused before lcms sees
// it. The functions over BgrRows need nothing but lcms, so the shipped
// plug-ins link them too (qmaru_look).
#pragma once

#include "image/BgrRows.h"
#include "image/Dib.h"

#include <cstddef>
#include <cstdint>

// Converts the rows in place from the ICC profile `icc` to sRGB.
// `greySamples`: the file's samples were grey (then only a grey profile fits,
// applied as a tone curve to each channel); otherwise only an RGB profile
// fits. False, with the rows untouched, when the profile is refused or does
// not fit.
bool IccRowsToSrgb(BgrRows rows, const uint8_t* icc, size_t size, bool greySamples);

// The same from colour primaries (CIE xy of red, green, blue and white) and
// a transfer characteristic numbered as in ITU-T H.273 (1, 6, 14, 15: BT.709;
// 4: gamma 2.2; 5: gamma 2.8; 8: linear; 13: sRGB). False when there is
// nothing to do (sRGB already) or the values are not usable.
bool PrimariesRowsToSrgb(BgrRows rows, const float xy[8], int transfer);

// As IccRowsToSrgb for a picture: the rows of a 24-bit picture or the colour
// table of a palette picture; other depths are refused.
bool ConvertDibToSrgb(HDIB dib, const uint8_t* icc, size_t size, bool greySamples);

// A CMYK profile's transform from 4-byte CMYK rows to blue, green, red rows,
// for readers that meet CMYK samples. `inverted`: the samples are amounts of
// light left (Adobe's inverted CMYK), not of ink. Null when the profile is
// refused or is not CMYK. Free with FreeCmykToSrgb.
struct CmykToSrgb;
CmykToSrgb* MakeCmykToSrgb(const uint8_t* icc, size_t size, bool inverted);
void CmykRowToSrgb(CmykToSrgb* t, const uint8_t* cmyk, uint8_t* bgr, int width);
void FreeCmykToSrgb(CmykToSrgb* t);
