#include "image/ImageQuantLibrary.h"

#include "platform/SystemLibrary.h"

namespace {

const ImageQuantFunctions* Load() {
    static ImageQuantFunctions functions;
    // The OpenMP runtime's functions come through the library that depends on it.
    const std::string soname = "libimagequant.so.0";
    void* library = LoadSystemLibrary(soname, nullptr);
    bool ok = library != nullptr;
#define QMARU_IMAGEQUANT_RESOLVE(name)                                                             \
    ok = ok && ResolveSystemFunction(library, soname, #name, functions.name, nullptr);
    QMARU_IMAGEQUANT_FUNCTIONS(QMARU_IMAGEQUANT_RESOLVE)
#undef QMARU_IMAGEQUANT_RESOLVE
    return ok ? &functions : nullptr;
}

} // namespace

const ImageQuantFunctions* LoadImageQuant() {
    static const ImageQuantFunctions* const functions = Load();
    return functions;
}
