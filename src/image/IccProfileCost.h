// What an embedded ICC profile may ask of the colour engine before it is
// used. Little CMS evaluates a profile's whole chain of processing elements
// at every sample point while it builds a transform, so a small file that
// chains the same element thousands of times, or curves of thousands of
// segments, costs minutes. The readers and the shipped plug-ins look at the
// tag table with these limits first and read a picture whose profile asks
// for more as if it had none. The limits sit far above what the profiles of
// cameras, phones and editors use (a few elements, a few segments per curve,
// colour tables of at most 33 points a side), and each at its edge keeps a
// transform build within about 50 ms.
#pragma once

#include <cstddef>
#include <cstdint>

struct IccProfileLimits {
    // Bytes of a whole profile (real ones are well under a megabyte).
    size_t profileBytes;
    // Elements chained in one multi-process tag (D2Bx, B2Dx).
    uint32_t processElements;
    // Pieces of one segmented curve in such a tag.
    uint32_t curveSegments;
    // Work for one colour through one multi-process tag: a multiply-add of
    // a matrix, a piece of a curve looked at, a corner of a colour table
    // read, each counts one.
    uint32_t evaluationCost;
    // Inputs and outputs of one colour table.
    uint32_t lutInputs, lutOutputs;
    // Values of one colour table (grid points times outputs).
    uint64_t lutValues;
};

inline constexpr IccProfileLimits kIccProfileLimits = {
    size_t(4) << 20,   // profileBytes
    32,                // processElements
    64,                // curveSegments
    512,               // evaluationCost
    8,                 // lutInputs
    15,                // lutOutputs
    uint64_t(1) << 21, // lutValues
};

// Null when the profile stays within the limits (or is too damaged for its
// tags to be found: the colour engine refuses those itself), else a short
// English reason such as "32768 elements in D2B0".
const char* IccProfileOverLimits(const uint8_t* icc, size_t size,
                                 const IccProfileLimits& limits = kIccProfileLimits);

// The reason the last profile met by a reader on this thread was set aside,
// or null; taking it clears it. Lets the converter say why a picture was
// read without its colours.
const char* TakeIgnoredProfileNote();
void NoteIgnoredProfile(const char* why);
