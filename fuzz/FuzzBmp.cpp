// libFuzzer target: the BMP reader on arbitrary bytes.
#include "FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader(data, size, ReadBmpStream);
    return 0;
}
