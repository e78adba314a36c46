// The selection of a camera-sized picture into a 120 x 160 phone image: the
// exact nearest-pixel resampler, the smooth one, and the two libraries the
// smooth one was measured against: stb_image_resize's box filter and pixman's
// separable convolution with box kernels. The libraries report how far their
// result lies from the smooth resampler's (levels, largest and mean).
#include "image/ResampleDib.h"
#include "image/SmoothResampleDib.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_BOX
#include <stb/stb_image_resize.h>
#ifdef QMARU_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

HDIB Camera() {
    static HDIB photo = [] {
        HDIB d = CreateDib(24, 4000, 3000);
        std::mt19937 rng(7);
        uint8_t* bits = DibBits(d);
        for (int64_t i = 0, n = DibStride(4000, 24) * 3000; i < n; ++i)
            bits[i] = uint8_t(rng() >> 24);
        return d;
    }();
    return photo;
}

void CountDifference(benchmark::State& state, HDIB theirs) {
    HDIB ours = CreateDib(24, 120, 160);
    SmoothResampleDib(ours, 0, 0, -1, -1, Camera(), 0, 0, 4000, 3000);
    int most = 0;
    double total = 0;
    const int64_t n = DibStride(120, 24) * 160;
    for (int64_t i = 0; i < n; ++i) {
        const int d = std::abs(int(DibBits(theirs)[i]) - int(DibBits(ours)[i]));
        most = std::max(most, d);
        total += d;
    }
    state.counters["maxDiff"] = most;
    state.counters["meanDiff"] = total / double(n);
    FreeDib(ours);
}

void BM_ResampleNearest(benchmark::State& state) {
    HDIB out = CreateDib(24, 120, 160);
    for (auto _ : state)
        ResampleDib(out, 0, 0, -1, -1, Camera(), 0, 0, 4000, 3000);
    FreeDib(out);
}
BENCHMARK(BM_ResampleNearest)->Unit(benchmark::kMillisecond);

void BM_ResampleSmooth(benchmark::State& state) {
    HDIB out = CreateDib(24, 120, 160);
    for (auto _ : state)
        SmoothResampleDib(out, 0, 0, -1, -1, Camera(), 0, 0, 4000, 3000);
    FreeDib(out);
}
BENCHMARK(BM_ResampleSmooth)->Unit(benchmark::kMillisecond);

// The same job through stb_image_resize: its box filter, values averaged as
// stored (no gamma), edges clamped, the rows given bottom-up as the picture
// holds them.
void BM_ResampleStbBox(benchmark::State& state) {
    HDIB out = CreateDib(24, 120, 160);
    HDIB in = Camera();
    const int inStride = int(DibStride(4000, 24)), outStride = int(DibStride(120, 24));
    for (auto _ : state)
        stbir_resize(DibBits(in), 4000, 3000, inStride, DibBits(out), 120, 160, outStride,
                     STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                     STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                     nullptr);
    CountDifference(state, out);
    FreeDib(out);
}
BENCHMARK(BM_ResampleStbBox)->Unit(benchmark::kMillisecond);

#ifdef QMARU_HAVE_PIXMAN
// pixman's area filter as cairo sets it up for shrinking: box reconstruction
// and box sampling, 4 bits of sub-pixel phase. Both pictures are handed over
// bottom-up, which flips nothing since the scale is the same for every row.
void BM_ResamplePixmanBox(benchmark::State& state) {
    HDIB out = CreateDib(24, 120, 160);
    HDIB in = Camera();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r8g8b8, 4000, 3000,
                                                   reinterpret_cast<uint32_t*>(DibBits(in)),
                                                   int(DibStride(4000, 24)));
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_r8g8b8, 120, 160, reinterpret_cast<uint32_t*>(DibBits(out)),
                                 int(DibStride(120, 24)));
    const pixman_fixed_t sx = pixman_double_to_fixed(4000.0 / 120),
                         sy = pixman_double_to_fixed(3000.0 / 160);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, sx, sy);
    pixman_image_set_transform(src, &scale);
    int nParams = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &nParams, sx, sy, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, nParams);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 120, 160);
    CountDifference(state, out);
    free(params);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    FreeDib(out);
}
BENCHMARK(BM_ResamplePixmanBox)->Unit(benchmark::kMillisecond);
#endif

} // namespace
