// Which resampler turns the selection into the phone image.
#pragma once

#include <cstdint>
#include <string_view>

enum class ResampleMode : uint8_t {
    Nearest, // ResampleDib: one source pixel per output pixel, the exact default
    Smooth,  // SmoothResampleDib: area averaging
};

// The mode named "nearest" or "smooth"; false for any other name.
inline bool ResampleModeFromName(std::string_view name, ResampleMode* mode) {
    if (name == "nearest")
        *mode = ResampleMode::Nearest;
    else if (name == "smooth")
        *mode = ResampleMode::Smooth;
    else
        return false;
    return true;
}
