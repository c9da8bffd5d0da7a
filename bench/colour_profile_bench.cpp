// A photo converted from a wide-gamut profile to sRGB in place, against a plain memcpy of the
// same bytes; and the one-off cost of a profile not seen before (the transform is built).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PLAnyBmp.h"
#include "PLColourProfile.h"
#include "bench_images.h"

namespace {

constexpr size_t kPhotoBytes = size_t{kBenchWidth} * kBenchHeight * 4;

// Display P3's primaries and curve, made by Little CMS.
std::vector<uint8_t> WideGamutProfile() {
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const double params[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsUInt32Number n = 0;
    cmsSaveProfileToMem(p, nullptr, &n);
    std::vector<uint8_t> bytes(n);
    cmsSaveProfileToMem(p, bytes.data(), &n);
    cmsCloseProfile(p);
    cmsFreeToneCurve(curve);
    return bytes;
}

void BM_Memcpy_Photo32(benchmark::State& state) {
    auto src = std::make_unique<uint8_t[]>(kPhotoBytes);
    auto dst = std::make_unique<uint8_t[]>(kPhotoBytes);
    std::memset(src.get(), 7, kPhotoBytes);
    std::memset(dst.get(), 0, kPhotoBytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), kPhotoBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPhotoBytes);
}

void BM_ConvertToSRGB_Photo32(benchmark::State& state) {
    const std::vector<uint8_t> profile = WideGamutProfile();
    PLAnyBmp bmp;
    bmp.Allocate(kBenchWidth, kBenchHeight, PLPixelFormat::A8R8G8B8);
    FillPattern(bmp);
    PLConvertToSRGB(profile, bmp);  // the transform is built and cached before timing
    for (auto _ : state) {
        PLConvertToSRGB(profile, bmp);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPhotoBytes);
}

// A header byte lcms ignores changes each time, so every call misses the cache.
void BM_ConvertToSRGB_NewProfile(benchmark::State& state) {
    std::vector<uint8_t> profile = WideGamutProfile();
    PLAnyBmp bmp;
    bmp.Allocate(4, 4, PLPixelFormat::A8R8G8B8);
    FillPattern(bmp);
    uint32_t n = 0;
    for (auto _ : state) {
        ++n;
        std::memcpy(profile.data() + 100, &n, sizeof n);
        PLConvertToSRGB(profile, bmp);
    }
}

}  // namespace

BENCHMARK(BM_Memcpy_Photo32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToSRGB_Photo32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertToSRGB_NewProfile)->Unit(benchmark::kMillisecond);
