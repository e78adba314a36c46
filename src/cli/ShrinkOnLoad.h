// Reading the converter's source picture: a JPEG that will be shrunk smoothly
// is decoded at a reduced size, so the converter does less than a full decode.
#pragma once

#include "cli/ConvertOptions.h"
#include "image/DibPtr.h"
#include "image/PictureRead.h"

#include <string>

// The largest of libjpeg-turbo's denominators 8, 4 and 2 that still leaves a
// selection of selWidth x selHeight at least twice targetWidth x targetHeight
// in both directions, so that the smooth resampler still averages two or more
// decoded pixels per output pixel; 1 when none does.
int ShrinkOnLoadDenominator(int selWidth, int selHeight, int targetWidth, int targetHeight);

struct ConversionSource {
    DibPtr picture;                                // null when the file cannot be read
    PictureProblem problem = PictureProblem::None; // why there is no picture
    std::string kind;                              // the kind no plug-in reads
    bool partial = false;  // the file broke off: the decoder filled in the rest
    int fullWidth = 0;     // the picture's size at full scale, after the rotations:
    int fullHeight = 0;    //   selections are given in these pixels
    double scaleDenom = 1; // the picture is this many times smaller than full scale
    RECT shown{};          // the part of the full picture it shows; empty: all of it
};

// Reads the picture at `path` as a 24-bit picture. With --resample smooth
// and a JPEG file (by its content), decodes at the reduction ShrinkOnLoadDenominator picks
// for the selection (after the rotations) and `targetWidth` x `targetHeight`;
// other files the plug-ins read are asked for the selection alone, at no less
// than twice the target size (a HEIF file's thumbnail, or the grid tiles the
// selection touches). Everything else is read in full.
ConversionSource ReadConversionSource(const std::string& path, const ConvertOptions& o,
                                      int targetWidth, int targetHeight);
