/*
 * Fills one function table per library through the shared loader; the list macro that declares a
 * table's members also drives its lookups here, so the two cannot drift apart.
 */
#include "image/LookLibraries.h"

// A failed load is kept too: later calls return null without another try.
const LcmsFunctions* LoadLcms() {
    static const SystemFunctions<LcmsFunctions> loaded = LoadSystemFunctions<LcmsFunctions>(
        "liblcms2.so.2", [](SystemFunctionResolver& resolve, LcmsFunctions& table) {
            QMARU_LCMS_FUNCTIONS(QMARU_RESOLVE_SYSTEM_FUNCTION)
        });
    return loaded.loaded ? &loaded.functions : nullptr;
}

const ExifFunctions* LoadExif() {
    static const SystemFunctions<ExifFunctions> loaded = LoadSystemFunctions<ExifFunctions>(
        "libexif.so.12", [](SystemFunctionResolver& resolve, ExifFunctions& table) {
            QMARU_EXIF_FUNCTIONS(QMARU_RESOLVE_SYSTEM_FUNCTION)
        });
    return loaded.loaded ? &loaded.functions : nullptr;
}
