// Conversion of a camera-sized picture into a phone image, and the two
// whole-picture operations the source picture goes through.
#include "image/FilterDib.h"
#include "image/PixelFilters.h"
#include "image/RotateDib.h"
#include "phone/PhoneConversion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Something like a photograph: a sky gradient, soft-edged blobs of colour,
// low-frequency shading and per-pixel sensor grain, so the quantizer meets
// many colours in many cells and the diffusion real errors.
HDIB MakePhotoLikeDib() {
    HDIB d = CreateDib(24, kWidth, kHeight);
    if (!d) return nullptr;
    std::mt19937 rng(20010401);
    struct Blob {
        double x, y, r;
        int red, green, blue;
    };
    Blob blobs[24];
    for (Blob& b : blobs) {
        b = Blob{double(rng() % kWidth), double(rng() % kHeight), 150.0 + rng() % 700,
                 int(rng() % 256),       int(rng() % 256),        int(rng() % 256)};
    }
    std::uniform_int_distribution<int> grain(-9, 9);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = DibPixelPtrTopDown(d, 0, y);
        const double t = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x, p += 3) {
            double r = 90 + 120 * t, g = 140 + 60 * t, b = 230 - 140 * t;
            const double shade = 20 * std::sin(x * 0.004 + y * 0.002) * std::cos(y * 0.006);
            for (const Blob& o : blobs) {
                const double dx = x - o.x, dy = y - o.y;
                const double d2 = (dx * dx + dy * dy) / (o.r * o.r);
                if (d2 >= 1) continue;
                const double a = (1 - d2) * (1 - d2);
                r += (o.red - r) * a, g += (o.green - g) * a, b += (o.blue - b) * a;
            }
            p[0] = uint8_t(std::clamp(int(b + shade) + grain(rng), 0, 255));
            p[1] = uint8_t(std::clamp(int(g + shade) + grain(rng), 0, 255));
            p[2] = uint8_t(std::clamp(int(r + shade) + grain(rng), 0, 255));
        }
    }
    return d;
}

HDIB Photo() {
    static HDIB photo = MakePhotoLikeDib();
    return photo;
}

// The whole picture shown at one fifth in the view and selected, the ratio
// lock on, so the output is exactly 120 × 160.
void BM_MakePhoneImage(benchmark::State& state) {
    SourceLayout layout;
    layout.source = Photo();
    layout.pictureRect = RECT{4, 4, 804, 604};
    layout.displayScale = 0.2;
    layout.selection = layout.pictureRect;
    layout.ratioLock = true;
    OutputSettings settings;
    SelectFormat(settings, int(state.range(0)));
    settings.targetWidth = 120;
    settings.targetHeight = 160;
    state.SetLabel(kOutputFormats[state.range(0)].text);
    for (auto _ : state) {
        HDIB image = MakePhoneImage(layout, settings);
        if (!image) state.SkipWithError("no phone image");
        benchmark::DoNotOptimize(image);
        FreeDib(image);
    }
}
// "PNG FullColor", "PNG 最適化 256色", "PNG 最適化 16色", "PNG WebSafe Color 256色",
// "PNG グレースケール 16色"
BENCHMARK(BM_MakePhoneImage)
    ->Arg(10)
    ->Arg(8)
    ->Arg(4)
    ->Arg(9)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7);

void BM_FilterDibBrightnessContrast(benchmark::State& state) {
    for (auto _ : state) {
        HDIB out =
            FilterDib(Photo(), nullptr, BrightnessContrastPixel, BrightnessContrastParam(30, 40));
        if (!out) state.SkipWithError("no copy");
        FreeDib(out);
    }
}
BENCHMARK(BM_FilterDibBrightnessContrast)->Unit(benchmark::kMillisecond)->Repetitions(7);

void BM_RotateDib90(benchmark::State& state) {
    for (auto _ : state) {
        HDIB out = RotateDib(ROTATE_CW90, Photo());
        if (!out) state.SkipWithError("no rotation");
        FreeDib(out);
    }
}
BENCHMARK(BM_RotateDib90)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The floor under both: a new block of the picture's size, filled by a copy.
void BM_CopyDib(benchmark::State& state) {
    for (auto _ : state) {
        HDIB out = CopyDib(Photo());
        if (!out) state.SkipWithError("no copy");
        FreeDib(out);
    }
}
BENCHMARK(BM_CopyDib)->Unit(benchmark::kMillisecond)->Repetitions(7);

} // namespace
