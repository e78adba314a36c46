#include "image/LookLibraries.h"

#include "platform/SystemLibrary.h"

namespace {

template <class Functions, class Resolve>
const Functions* Load(const char* soname, Resolve resolve) {
    static Functions functions;
    void* library = LoadSystemLibrary(soname, nullptr);
    return library && resolve(library, soname, functions) ? &functions : nullptr;
}

} // namespace

const LcmsFunctions* LoadLcms() {
    static const LcmsFunctions* const functions = Load<LcmsFunctions>(
        "liblcms2.so.2", [](void* library, const std::string& soname, LcmsFunctions& f) {
            bool ok = true;
#define QMARU_LOOK_RESOLVE(name)                                                                   \
    ok = ok && ResolveSystemFunction(library, soname, #name, f.name, nullptr);
            QMARU_LCMS_FUNCTIONS(QMARU_LOOK_RESOLVE)
            return ok;
        });
    return functions;
}

const ExifFunctions* LoadExif() {
    static const ExifFunctions* const functions = Load<ExifFunctions>(
        "libexif.so.12", [](void* library, const std::string& soname, ExifFunctions& f) {
            bool ok = true;
            QMARU_EXIF_FUNCTIONS(QMARU_LOOK_RESOLVE)
#undef QMARU_LOOK_RESOLVE
            return ok;
        });
    return functions;
}
