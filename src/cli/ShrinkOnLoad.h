// Reading the converter's source picture: a JPEG that will be shrunk smoothly
// is decoded at a reduced size, so the converter does less than a full decode.
#pragma once

#include "cli/ConvertOptions.h"
#include "image/DibPtr.h"

// The largest of libjpeg-turbo's denominators 8, 4 and 2 that still leaves a
// selection of selWidth x selHeight at least twice targetWidth x targetHeight
// in both directions, so that the smooth resampler still averages two or more
// decoded pixels per output pixel; 1 when none does.
int ShrinkOnLoadDenominator(int selWidth, int selHeight, int targetWidth, int targetHeight);

struct ConversionSource {
    DibPtr picture;     // null when the file cannot be read
    int fullWidth = 0;  // the picture's size at full scale, after the rotations:
    int fullHeight = 0; //   selections are given in these pixels
    int scaleDenom = 1; // the picture is this many times smaller than full scale
};

// Reads the input of `o` as a 24-bit picture. With --resample smooth and a
// .jpg or .jpeg input, decodes at the reduction ShrinkOnLoadDenominator picks
// for the selection (after the rotations) and `targetWidth` x `targetHeight`;
// everything else is read in full.
ConversionSource ReadConversionSource(const ConvertOptions& o, int targetWidth, int targetHeight);
