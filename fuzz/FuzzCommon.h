// Shared by the fuzz targets: run a stream reader over memory and use every
// byte of what it returns, so a picture block shorter than its header claims
// shows up as an out-of-bounds read.
#pragma once

#include "image/Dib.h"
#include "image/DibPtr.h"
#include "image/ReadPictureStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

// Well below the 1 GiB picture cap, so a tiny file claiming a huge picture
// costs the fuzzer milliseconds, not seconds; the cap's own check is the same.
constexpr uint64_t kFuzzMaxImageBytes = 16u << 20;

inline void TouchPicture(HDIB dib) {
    if (!dib) return;
    DibPtr wide;
    const HDIB p = As24(dib, wide);
    if (!p) return;
    const int64_t stride = DibStride(DibWidth(p), DibBitCount(p));
    volatile uint8_t sink = 0;
    const uint8_t* bits = DibBits(p);
    for (int64_t i = 0; i < stride * DibHeight(p); i += 61)
        sink = sink ^ bits[i];
    sink = sink ^ bits[stride * DibHeight(p) - 1];
}

inline void FuzzReader(const uint8_t* data, size_t size, HDIB (*reader)(std::FILE*, uint64_t)) {
    if (size == 0) return;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return;
    HDIB dib = reader(f, kFuzzMaxImageBytes);
    std::fclose(f);
    TouchPicture(dib);
    FreeDib(dib);
}
