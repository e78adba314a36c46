// Something like a photograph, for the benchmarks: a sky gradient,
// soft-edged blobs of colour, low-frequency shading and per-pixel sensor
// grain, so the quantizer meets many colours in many cells and the diffusion
// real errors. Each seed gives another picture.
#pragma once

#include "image/Dib.h"

constexpr int kWidth = 4000, kHeight = 3000;

// A new 24-bit kWidth x kHeight picture owned by the caller, or null.
HDIB MakePhotoLikeDib(unsigned seed);
