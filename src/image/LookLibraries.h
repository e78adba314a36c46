// lcms and libexif, loaded when a picture first carries a colour profile,
// primaries or EXIF data: most conversions need neither, and each library
// linked is mapped and relocated at every start-up. The shipped plug-ins use
// the same code (qmaru_look) and load them the same way.
#pragma once

#include "platform/SystemLibrary.h"

#include <lcms2.h>
#include <libexif/exif-data.h>

#define QMARU_LCMS_FUNCTIONS(F)                                                                    \
    F(cmsBuildGamma)                                                                               \
    F(cmsBuildParametricToneCurve)                                                                 \
    F(cmsCloseProfile)                                                                             \
    F(cmsCreateRGBProfile)                                                                         \
    F(cmsCreateTransform)                                                                          \
    F(cmsCreate_sRGBProfile)                                                                       \
    F(cmsDeleteTransform)                                                                          \
    F(cmsDoTransform)                                                                              \
    F(cmsFreeToneCurve)                                                                            \
    F(cmsGetColorSpace)                                                                            \
    F(cmsOpenProfileFromMem)

#define QMARU_EXIF_FUNCTIONS(F)                                                                    \
    F(exif_content_get_entry)                                                                      \
    F(exif_data_get_byte_order)                                                                    \
    F(exif_data_load_data)                                                                         \
    F(exif_data_new)                                                                               \
    F(exif_data_unref)                                                                             \
    F(exif_data_unset_option)                                                                      \
    F(exif_get_short)

// Each member has the type the library's header gives the function it names.
struct LcmsFunctions {
    QMARU_LCMS_FUNCTIONS(QMARU_SYSTEM_FUNCTION_MEMBER)
};
struct ExifFunctions {
    QMARU_EXIF_FUNCTIONS(QMARU_SYSTEM_FUNCTION_MEMBER)
};

// The loaded functions, or null when the library cannot be loaded or lacks
// one of them: the picture is then read as stored, as with a profile or EXIF
// block that cannot be used. Each loads once per process and then stays.
const LcmsFunctions* LoadLcms();
const ExifFunctions* LoadExif();
