// libimagequant's functions, loaded when a picture is first reduced with it.
// It is an optional quantizer and brings the OpenMP runtime along: linking
// both would make every run map and relocate them at start-up.
#pragma once

#include "platform/SystemLibrary.h"

#include <libimagequant.h>
#include <omp.h>

#define QMARU_IMAGEQUANT_FUNCTIONS(F)                                                              \
    F(liq_attr_create)                                                                             \
    F(liq_attr_destroy)                                                                            \
    F(liq_get_palette)                                                                             \
    F(liq_histogram_add_colors)                                                                    \
    F(liq_histogram_create)                                                                        \
    F(liq_histogram_destroy)                                                                       \
    F(liq_histogram_quantize)                                                                      \
    F(liq_image_create_rgba)                                                                       \
    F(liq_image_destroy)                                                                           \
    F(liq_image_quantize)                                                                          \
    F(liq_result_destroy)                                                                          \
    F(liq_set_dithering_level)                                                                     \
    F(liq_set_max_colors)                                                                          \
    F(liq_set_speed)                                                                               \
    F(liq_write_remapped_image)                                                                    \
    F(omp_get_max_threads)                                                                         \
    F(omp_set_num_threads)

// Each member has the type the library's header gives the function it names.
struct ImageQuantFunctions {
    QMARU_IMAGEQUANT_FUNCTIONS(QMARU_SYSTEM_FUNCTION_MEMBER)
};

// The loaded functions, or null when the library cannot be loaded or lacks
// one of them (the quantizer then fails as on any error of the library).
// Loads once per process; the library then stays.
const ImageQuantFunctions* LoadImageQuant();
