// How close two pictures look: PSNR after a Gaussian blur of σ = 1 on both,
// since the eye sees a diffused palette picture blurred, not pixel by pixel.
#pragma once

#include "image/Dib.h"

#include <vector>

// A picture of any depth widened to blue, green, red floats and blurred.
struct BlurredPicture {
    int width = 0;
    int height = 0;
    std::vector<float> values; // 3 per pixel, top row first
};

// False for a null picture or one that cannot be widened.
bool BlurPicture(HDIB dib, BlurredPicture* out);

// PSNR in dB over all three channels (peak 255); 99 for identical pictures,
// 0 when the sizes differ or either is empty.
double BlurredPsnr(const BlurredPicture& a, const BlurredPicture& b);
double BlurredPsnr(HDIB a, HDIB b);
