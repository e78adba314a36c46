// libFuzzer target: the JPEG reader on arbitrary bytes.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // With orientation and profiles applied, as the program reads by default.
    FuzzReader(data, size, [](std::FILE* f, uint64_t cap) { return ReadJpegStream(f, cap); });
    return 0;
}
