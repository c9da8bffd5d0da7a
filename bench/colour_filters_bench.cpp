// The colour filters applied in place to a 6000 x 4000 "A8R8G8B8" image. Compare with
// BM_Memcpy32, a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "PLAnyBmp.h"
#include "PLFilterColorize.h"
#include "PLFilterContrast.h"
#include "PLFilterFillRect.h"
#include "PLFilterFlipRGB.h"
#include "PLFilterGrayscale.h"
#include "PLFilterIntensity.h"
#include "PLFilterLightness.h"
#include "bench_images.h"

namespace {

// Times the colour filters on 6000 x 4000 pixels of four bytes, 96,000,000 bytes in all. The small
// BM_ functions build one filter with fixed arguments and pass it to FilterInPlace, which restores
// the pixels with the clock stopped and then times the filter call. The grey filter is also
// measured through FilterInto, where the source stays unchanged and no restoring copy is needed.
// Both routes count the same kImageBytes per iteration, so their throughput figures can be
// compared directly.
constexpr size_t kImageBytes = size_t{kBenchWidth} * kBenchHeight * 4;

// Every iteration starts from the same pattern image; restoring it is not timed.
void FilterInPlace(benchmark::State& state, const PLFilter& filter) {
    PLAnyBmp pattern;
    pattern.Allocate(kBenchWidth, kBenchHeight, PLPixelFormat::A8R8G8B8);
    FillPattern(pattern);
    PLAnyBmp bmp;
    bmp.CopyFrom(pattern);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this copy the filter would work on its own output from the second run on: the
        // contrast filter, for instance, would be applied again to values it had already
        // stretched.
        bmp.CopyFrom(pattern);
        state.ResumeTiming();
        filter.FilterInPlace(bmp);
        benchmark::DoNotOptimize(bmp.Rows()[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_Grayscale(benchmark::State& state) { FilterInPlace(state, PLFilterGrayscale()); }
void BM_Colorize(benchmark::State& state) { FilterInPlace(state, PLFilterColorize(200, 60)); }
void BM_Lightness(benchmark::State& state) { FilterInPlace(state, PLFilterLightness(20)); }
void BM_Contrast(benchmark::State& state) { FilterInPlace(state, PLFilterContrast(1.5, 128)); }
void BM_Intensity(benchmark::State& state) {
    FilterInPlace(state, PLFilterIntensity(40, 100, 1.5));
}
void BM_FlipRGB(benchmark::State& state) { FilterInPlace(state, PLFilterFlipRGB()); }
void BM_FillRect(benchmark::State& state) {
    // The rectangle is given the full image size, so the byte count reported per iteration matches
    // the area asked for.
    FilterInPlace(state, PLFilterFillRect<PLPixel32>(0, 0, kBenchWidth, kBenchHeight,
                                                     PLPixel32(10, 20, 30)));
}

}  // namespace

BENCHMARK(BM_Grayscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colorize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intensity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

namespace {

// The grey pass alone, into a target that keeps its memory between runs.
void BM_Grayscale_IntoReusedTarget(benchmark::State& state) {
    PLAnyBmp source;
    source.Allocate(kBenchWidth, kBenchHeight, PLPixelFormat::A8R8G8B8);
    FillPattern(source);
    PLAnyBmp grey;
    const PLFilterGrayscale filter;
    filter.FilterInto(source, grey);
    for (auto _ : state) {
        // The source is only read here, so every run sees the same pattern without pausing the
        // clock.
        filter.FilterInto(source, grey);
        benchmark::DoNotOptimize(grey.Rows()[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

}  // namespace

BENCHMARK(BM_Grayscale_IntoReusedTarget)->Unit(benchmark::kMillisecond);
