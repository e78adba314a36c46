// The selection of a camera-sized picture into a 120 x 160 phone image: the
// exact nearest-pixel resampler, the smooth one, and stb_image_resize's box
// filter as the library candidate the smooth one was measured against.
#include "image/ResampleDib.h"
#include "image/SmoothResampleDib.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STBIR_DEFAULT_FILTER_DOWNSAMPLE STBIR_FILTER_BOX
#include <stb/stb_image_resize.h>

#include <cstdint>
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
                     STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_FILTER_BOX,
                     STBIR_COLORSPACE_LINEAR, nullptr);
    FreeDib(out);
}
BENCHMARK(BM_ResampleStbBox)->Unit(benchmark::kMillisecond);

} // namespace
