#include "image/ImageQuantLibrary.h"

const ImageQuantFunctions* LoadImageQuant() {
    // The OpenMP runtime's functions come through the library that depends on it.
    static const SystemFunctions<ImageQuantFunctions> loaded =
        LoadSystemFunctions<ImageQuantFunctions>(
            "libimagequant.so.0", [](SystemFunctionResolver& resolve, ImageQuantFunctions& table) {
                QMARU_IMAGEQUANT_FUNCTIONS(QMARU_RESOLVE_SYSTEM_FUNCTION)
            });
    return loaded.loaded ? &loaded.functions : nullptr;
}
