// Conversion of a camera-sized picture into a phone image, and the two
// whole-picture operations the source picture goes through.
#include "PhotoLikeDib.h"
#include "image/FilterDib.h"
#include "image/PixelFilters.h"
#include "image/RotateDib.h"
#include "phone/PhoneConversion.h"

#include <benchmark/benchmark.h>

namespace {

HDIB Photo() {
    static HDIB photo = MakePhotoLikeDib(20010401);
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
