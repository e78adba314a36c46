// The second stage of the conversion: reducing the base image (Make-
// BaseImage) to the phone image and encoding it, either as the format says
// or fitted under the handset's byte limit. Fitting reruns only this stage.
#pragma once

#include "image/DibPtr.h"
#include "phone/JpegSetting.h"
#include "phone/PhoneProfiles.h"

#include <cstdint>
#include <functional>
#include <string>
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
    int jpegQuality = 75; // the JPEG setting the bytes were made with (JpegSetting.h); saving
                          // uses it too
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

// The palette picture the fitting tries for n colours (2..256): `quantizer`'s
// palette, with or without diffusion, kept grey for a grey base when `grey`.
// libimagequant's comes through IqReducer, which chooses smaller palettes
// from its 256-colour one. `base` is only read.
HDIB ReducePaletteCandidate(HDIB base, int n, bool dither, Quantizer quantizer, bool grey);

// The byte limit fitting aims at: 'J' rows 6000, 'E' rows 7000 for PNG and
// 6000 for JPEG, the custom row 6000.
long CarrierLimit(const OutputSettings& settings, bool png);
// The largest palette the handset's colour class allows: 1 → 2, 2 → 4,
// otherwise 256.
int ColorCap(const OutputSettings& settings);

// The line under the preview: the size check's verdict, and with fitting what
// was chosen before it ("23色 5987 バイト  J-Sky OK / eZweb OK").
std::string PhoneImageReadout(const PhoneImageResult& result);
// What fitting chose, for beside the format list: "23色" or "画質 43"; empty
// when fitting did not run.
std::string FittedChoice(const PhoneImageResult& result);
