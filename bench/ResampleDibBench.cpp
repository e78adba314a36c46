// The nearest-pixel resampling the conversion runs after every drag: a photo
// and a long panorama into a phone-sized image.
#include "image/DibPtr.h"
#include "image/ResampleDib.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ResampleDib(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    DibPtr src(CreateDib(24, w, h));
    DibPtr dst(CreateDib(24, 240, 320));
    for (auto _ : state)
        benchmark::DoNotOptimize(ResampleDib(dst.get(), 0, 0, -1, -1, src.get(), 0, 0, -1, -1));
}
BENCHMARK(BM_ResampleDib)
    ->Args({4000, 3000})
    ->Args({40000, 600})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
