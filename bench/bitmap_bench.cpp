// Format conversion into the filters' working format, against a plain memcpy of the result.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"
#include "bench_images.h"

namespace {

constexpr size_t kResultBytes = size_t{kBenchWidth} * kBenchHeight * 4;

void BM_Memcpy32(benchmark::State& state) {
    auto src = std::make_unique<uint8_t[]>(kResultBytes);
    auto dst = std::make_unique<uint8_t[]>(kResultBytes);
    std::memset(src.get(), 7, kResultBytes);
    std::memset(dst.get(), 0, kResultBytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), kResultBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kResultBytes);
}

// A reused target measures the conversion alone; a fresh target each time adds the cost of new
// pages, as a filter's first copy pays it.
void CopyFromInto32(benchmark::State& state, const PLPixelFormat& format, bool freshTarget) {
    PLAnyBmp src;
    src.Allocate(kBenchWidth, kBenchHeight, format);
    FillPattern(src);
    PLAnyBmp reused;
    reused.CopyFrom(src, PLPixelFormat::A8R8G8B8);  // pages touched once before timing
    for (auto _ : state) {
        PLAnyBmp fresh;
        PLAnyBmp& dst = freshTarget ? fresh : reused;
        dst.CopyFrom(src, PLPixelFormat::A8R8G8B8);
        benchmark::DoNotOptimize(dst.Rows()[0]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kResultBytes);
}

void BM_CopyFrom_R8G8B8_to_A8R8G8B8(benchmark::State& state) {
    CopyFromInto32(state, PLPixelFormat::R8G8B8, false);
}
void BM_CopyFrom_I8_to_A8R8G8B8(benchmark::State& state) {
    CopyFromInto32(state, PLPixelFormat::I8, false);
}

void BM_CopyFrom_R8G8B8_to_A8R8G8B8_FreshTarget(benchmark::State& state) {
    CopyFromInto32(state, PLPixelFormat::R8G8B8, true);
}

}  // namespace

BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFrom_R8G8B8_to_A8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFrom_I8_to_A8R8G8B8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFrom_R8G8B8_to_A8R8G8B8_FreshTarget)->Unit(benchmark::kMillisecond);
