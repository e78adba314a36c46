// Optimised-palette colour reduction with error diffusion.
//
// Both functions use the given 24-bit picture as the diffusion's working
// buffer and leave its pixels changed; the caller still owns and frees it.
// The result is a new picture owned by the caller, or null when the given
// picture is null or not 24-bit, or memory runs out.
#pragma once

#include "image/Dib.h"

// An 8-bit picture with at most min (n, 256) colours (n taken as unsigned, so
// a negative n means 256). biClrUsed is the number of colours found.
HDIB ReduceDibColors256(HDIB dib, int n);

// A 4-bit picture with at most n colours (n above 16 is held to 16), two
// pixels per byte with the left one in the high nibble. biClrUsed is the
// number of colours found.
HDIB ReduceDibColors16(HDIB dib, int n);
