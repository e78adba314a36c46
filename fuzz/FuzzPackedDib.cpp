// libFuzzer target: DibFromPackedDib on a BITMAPINFO and a pixel array from
// outside. The first two bytes give the BITMAPINFO's length; the rest of the
// input after it is the pixel array. Each part lives in its own exact-size
// buffer, so a read past either end is caught.
#include "FuzzCommon.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t infoBytes = std::min<size_t>(size_t(data[0] | data[1] << 8), size - 2);
    std::vector<uint8_t> info(data + 2, data + 2 + infoBytes);
    std::vector<uint8_t> bits(data + 2 + infoBytes, data + size);
    HDIB dib = DibFromPackedDib(info.data(), info.size(), bits.data(), bits.size());
    TouchPicture(dib);
    FreeDib(dib);
    return 0;
}
