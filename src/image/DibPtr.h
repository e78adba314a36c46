#pragma once
// Owning holder for a picture: the one place a unique_ptr learns to call FreeDib.

#include "image/Dib.h"

#include <memory>

struct DibDeleter {
    void operator()(uint8_t* dib) const { FreeDib(dib); }
};

// Owns one HDIB; release() hands ownership on to whoever takes the raw pointer.
using DibPtr = std::unique_ptr<uint8_t, DibDeleter>;

// `dib` as a 24-bit picture for reading: `dib` itself when it is 24-bit, else
// a widened copy that `holder` keeps. Null when the copy cannot be made.
HDIB As24(HDIB dib, DibPtr& holder);
