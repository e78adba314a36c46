// Colour reduction with libimagequant: a palette chosen for how the picture
// looks rather than by cutting the colour cube, mapped with or without its
// dithering. The optional better choice beside the median cut.
#pragma once

#include "image/Dib.h"

// At most n colours (n held to 2..256) for a 24-bit picture, which is only
// read: a 4-bit picture when the palette has at most 16 entries, else 8-bit;
// biClrUsed is the palette's length. `dither` is the library's dithering at
// full strength, or none. Null when the picture is null or not 24-bit, or
// the library or memory fails.
HDIB ReduceDibColorsIq(HDIB dib, int n, bool dither);

// Both mappings of one palette: the plain one into *plain and the dithered
// one into *dithered, each only when its pointer is given. False, with
// nothing made, on the failures above.
bool ReduceDibColorsIqBoth(HDIB dib, int n, HDIB* plain, HDIB* dithered);

// Reductions of one picture to several colour counts, as fitting tries them,
// at a fraction of a full quantization each: the picture is quantized once
// to 256 colours, and a smaller palette is chosen from those entries,
// weighted by the pixels each took, then the picture is mapped to it, with
// and without dithering. A count at or above the 256-colour palette's length
// gives that palette. The library works on the calling thread alone: at
// phone sizes its worker threads cost more processor time than they save.
// The picture is only read, while the reducer is made.
class IqReducer {
  public:
    explicit IqReducer(HDIB dib);
    ~IqReducer();
    IqReducer(const IqReducer&) = delete;
    IqReducer& operator=(const IqReducer&) = delete;
    // As ReduceDibColorsIqBoth; false also when the picture could not be
    // quantized in the first place.
    bool Reduce(int n, HDIB* plain, HDIB* dithered);

  private:
    struct State;
    State* m_state; // null when the picture could not be taken in
};

// As ReduceDibColorsIq, with the library on the calling thread alone (see
// IqReducer).
HDIB ReduceDibColorsIqAlone(HDIB dib, int n, bool dither);

// The library's speed (1 thorough .. 10 fast) used above: the fastest whose
// palettes measured as good as pngquant's default at the sizes of a phone
// image, so fitting's many tries stay quick.
constexpr int kIqSpeed = 6;
// The speed of IqReducer's 256-colour pass, whose palette only seeds the
// smaller ones: one step faster than kIqSpeed (no feedback loop) at the same
// fitted quality on photographs and smooth pictures, and half its time.
constexpr int kIqParentSpeed = 7;

// The median cut's palette, each pixel mapped to its box without error
// diffusion; otherwise as ReduceDibColorsIq. The picture is only read.
HDIB ReduceDibColorsNearest(HDIB dib, int n);
