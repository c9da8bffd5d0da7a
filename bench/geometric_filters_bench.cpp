// Geometric filters, and the sharpening that follows a resize, applied in place to a 6000 x 4000
// "A8R8G8B8" image, against a plain memcpy of the same image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"
#include "PLFilterCrop.h"
#include "PLFilterFit.h"
#include "PLFilterFlip.h"
#include "PLFilterMirror.h"
#include "PLFilterResizeBilinear.h"
#include "PLFilterRotate.h"
#include "PLFilterSharpen.h"
#include "bench_images.h"

namespace {

// Runs the geometric and sharpening filters over one shared source image of 96,000,000 bytes.
// InPlaceRepeated feeds a filter its own result, which suits filters that keep the pixel count,
// while InPlaceFromSource restores the source, untimed, before each run. The last sharpening
// benchmark writes to a separate target instead and takes its row kernels from the benchmark
// argument. Throughput is based on the source image's bytes throughout, whatever size the result
// has.
constexpr size_t kImageBytes = size_t{kBenchWidth} * kBenchHeight * 4;

const PLAnyBmp& SourceImage() {
    // The image is built on the first call and then shared read-only. It is held by a plain
    // pointer and never deleted, so no destructor runs for it at exit.
    static const PLAnyBmp* image = [] {
        auto* bmp = new PLAnyBmp;
        bmp->Allocate(kBenchWidth, kBenchHeight, PLPixelFormat::A8R8G8B8);
        FillPattern(*bmp);
        return bmp;
    }();
    return *image;
}

void BM_Geometric_MemcpySource(benchmark::State& state) {
    const PLAnyBmp& src = SourceImage();
    auto dst = std::make_unique<uint8_t[]>(kImageBytes);
    // Writing the target once makes the system supply its pages now, so page faults do not slow
    // the first timed copy.
    std::memset(dst.get(), 0, kImageBytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.Rows()[0], kImageBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

// Filters that keep the pixel count are applied to their own result again and again.
void InPlaceRepeated(benchmark::State& state, const PLFilter& filter) {
    PLAnyBmp bmp;
    bmp.CopyFrom(SourceImage());
    filter.FilterInPlace(bmp);  // pages touched once before timing
    for (auto _ : state) {
        // A quarter turn swaps the sides, so runs alternate between 6000 x 4000 and 4000 x 6000.
        // Both have 24 million pixels, so the byte count per run stays right.
        filter.FilterInPlace(bmp);
        benchmark::DoNotOptimize(bmp.Rows()[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

// Filters that change the size start from the source image every time; the restoring copy is
// not timed.
void InPlaceFromSource(benchmark::State& state, const PLFilter& filter) {
    PLAnyBmp bmp;
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the size as well as the pixels. Without it, a resize to 3000 x 2000 would find
        // its input already at that size from the second run on.
        bmp.CopyFrom(SourceImage());
        state.ResumeTiming();
        filter.FilterInPlace(bmp);
        benchmark::DoNotOptimize(bmp.Rows()[0]);
        benchmark::ClobberMemory();
    }
    // Counts source bytes even when the result is larger or smaller: enlarging to 7000 x 5000
    // produces 140,000,000 bytes at four per pixel but is still counted as 96,000,000. Compare
    // times, not rates, when judging one target size against another.
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_Geometric_CropCentreHalf(benchmark::State& state) {
    // The corners work out to 1500, 1000 and 4500, 3000, an area 3000 x 2000 in the middle of the
    // image and a quarter of its pixels.
    InPlaceFromSource(state, PLFilterCrop(kBenchWidth / 4, kBenchHeight / 4, kBenchWidth * 3 / 4,
                                          kBenchHeight * 3 / 4));
}
void BM_Geometric_Flip(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterFlip());
}
void BM_Geometric_Mirror(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterMirror());
}
void BM_Geometric_Rotate90(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterRotate(PLFilterRotate::Rotate90));
}
void BM_Geometric_Rotate180(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterRotate(PLFilterRotate::Rotate180));
}
void BM_Geometric_Rotate270(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterRotate(PLFilterRotate::Rotate270));
}
void BM_Geometric_Resize3000x2000(benchmark::State& state) {
    InPlaceFromSource(state, PLFilterResizeBilinear(3000, 2000));
}
void BM_Geometric_Resize1500x1000(benchmark::State& state) {
    InPlaceFromSource(state, PLFilterResizeBilinear(1500, 1000));
}
void BM_Geometric_Resize7000x5000(benchmark::State& state) {
    // The one enlarging case here. The sides grow by different factors, 7/6 across and 5/4 down,
    // so the two directions need different sampling steps.
    InPlaceFromSource(state, PLFilterResizeBilinear(7000, 5000));
}

void BM_Geometric_Fit1600(benchmark::State& state) {
    InPlaceFromSource(state, PLFilterFit(1600, 1600));
}
void BM_Geometric_Scale50(benchmark::State& state) {
    InPlaceFromSource(state, PLFilterScale(50));
}
// The time does not depend on the pixels, so the filter may run on its own result.
void BM_Geometric_SharpenRadius2(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterSharpen(100, 2));
}
void BM_Geometric_SharpenRadius0_8(benchmark::State& state) {
    InPlaceRepeated(state, PLFilterSharpen(50, 0.8));
}
// Into a reused target with each set of row kernels the processor can run (0 portable,
// 1 AVX2, 2 AVX-512).
void BM_Geometric_SharpenRadius2Into(benchmark::State& state) {
    // The argument registered with DenseRange is the number of the kernel set.
    const auto kernels = static_cast<PLSharpenKernels>(state.range(0));
    const auto available = PLSharpenKernelsAvailable();
    // This check must come before the first filter call, because executing instructions the
    // processor lacks would end the whole benchmark program.
    if (std::find(available.begin(), available.end(), kernels) == available.end()) {
        state.SkipWithError("the processor lacks these instructions");
        // SkipWithError only marks the run as failed and does not leave the function. Without the
        // return, the untimed call below would still use the missing instructions.
        return;
    }
    const PLFilterSharpen sharpen(100, 2);
    PLAnyBmp target;
    // The untimed first call gives the target its memory, so the loop measures filtering into an
    // image that already has the right size.
    sharpen.FilterIntoWith(kernels, SourceImage(), target);
    for (auto _ : state) {
        // Each run reads the unchanged source, unlike BM_Geometric_SharpenRadius2, which sharpens
        // its own result.
        sharpen.FilterIntoWith(kernels, SourceImage(), target);
        benchmark::DoNotOptimize(target.Rows()[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

}  // namespace

BENCHMARK(BM_Geometric_MemcpySource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_CropCentreHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Flip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Rotate90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Rotate180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Rotate270)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Resize3000x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Resize1500x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Resize7000x5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Fit1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_Scale50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_SharpenRadius2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geometric_SharpenRadius0_8)->Unit(benchmark::kMillisecond);
// Registers one run for each of the arguments 0, 1 and 2. Sets the processor cannot run appear as
// errors in the report, and the remaining ones are still measured.
BENCHMARK(BM_Geometric_SharpenRadius2Into)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
