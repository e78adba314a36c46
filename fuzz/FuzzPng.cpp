// libFuzzer target: the PNG reader on arbitrary bytes.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader(data, size, ReadPngStream);
    return 0;
}
