// The second stage of the conversion: reducing the base image (Make-
// BaseImage) to the phone image and encoding it, either as the format says
// or fitted under the handset's byte limit (phone/Fitting.h). Fitting reruns
// only this stage.
#pragma once

#include "image/DibPtr.h"
#include "image/JpegSetting.h"
#include "phone/PhoneProfiles.h"

#include <cstdint>
#include <functional>
#include <vector>

enum class Quantizer {
    MedianCut,  // the program's own reduction, the default
    ImageQuant, // libimagequant
};

struct ReduceStageOptions {
    Quantizer quantizer = Quantizer::MedianCut;
    bool fit = false;
    long fitLimit = 0; // bytes; 0 takes the limit of the profile's carrier
    // Asked between fitting's tries and before the final encoding; when it
    // answers true the stage stops and its result has no image. Called on the
    // thread that runs the stage; none: never abandoned.
    std::function<bool()> cancelled;
};

struct PhoneImageResult {
    DibPtr image;                 // null only when the base was null or memory ran out
    bool png = true;              // the format's kind
    long bytes = 0;               // the encoded size in that kind, 0 when it could not be encoded
    std::vector<uint8_t> encoded; // those bytes: what saving and the size check write
    JpegSetting jpegSetting;      // what JPEG bytes were made with; saving uses it too
    // Set when fitting ran:
    bool fitted = false;
    long limit = 0;          // the byte limit fitted to
    bool fits = false;       // bytes <= limit; false: the smallest candidate was kept
    int requestedColors = 0; // palette PNG: the count asked of the quantizer
    bool dithered = false;   // palette PNG: with error diffusion
    char carrier = 'J';      // whose limit it was
};

// Reduction, encoding and, with `options.fit`, the fitting. `base` is only read.
PhoneImageResult ReduceAndEncode(HDIB base, const OutputSettings& settings,
                                 const ReduceStageOptions& options);
