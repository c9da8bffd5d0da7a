// Decoding a 24-megapixel image from memory, against a plain memcpy of the decoded pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBitmapLimits.h"  // bench_images.h uses it without including it
#include "PLDataSource.h"
#include "bench_images.h"
#include "bench_photo.h"

namespace {

// Smooth gradients with noise in 8 steps.
std::vector<uint8_t> PhotoPixels() { return PhotoLikeBgr(12345, 29); }

// The first factor is already size_t, so the whole product is computed in that type rather than in
// int.
constexpr size_t kRgbBytes = size_t{kBenchWidth} * kBenchHeight * 3;

// The JPEG is encoded on the first call and kept until exit. BM_DecodeJpeg24MP evaluates this call
// before Decode enters its timed loop, so the encoding is not measured.
const std::vector<uint8_t>& BenchJpeg() {
    static const std::vector<uint8_t> jpeg = EncodeBenchJpeg(PhotoPixels());
    return jpeg;
}

const std::vector<uint8_t>& BenchBmp() {
    static const std::vector<uint8_t> bmp = [] {
        const std::vector<uint8_t> bgr = PhotoPixels();
        // BMP rows are padded to a multiple of 4 bytes: a row of 5 pixels has 15 bytes and takes
        // 16.
        const uint32_t stride = (kBenchWidth * 3 + 3) & ~3u;
        const uint32_t pixelBytes = stride * kBenchHeight;
        std::vector<uint8_t> file(54 + size_t{pixelBytes}, 0);
        const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
        file[0] = 'B', file[1] = 'M';
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kBenchWidth);
        put32(22, kBenchHeight);
        file[26] = 1, file[28] = 24;
        for (int y = 0; y < kBenchHeight; ++y) {
            // A positive height in the header means that the bottom row is stored first, so
            // picture row 0 goes to the last stride of the file. The padding bytes keep the zeros
            // the vector was filled with.
            std::memcpy(&file[54 + size_t{stride} * (kBenchHeight - 1 - y)],
                        &bgr[size_t{3} * kBenchWidth * y], size_t{3} * kBenchWidth);
        }
        return file;
    }();
    return bmp;
}

void BM_MemcpyDecodedRgb(benchmark::State& state) {
    auto src = std::make_unique<uint8_t[]>(kRgbBytes);
    auto dst = std::make_unique<uint8_t[]>(kRgbBytes);
    std::memset(src.get(), 7, kRgbBytes);
    // Writing both buffers before the loop keeps the cost of first touching their memory out of
    // the timing.
    std::memset(dst.get(), 0, kRgbBytes);
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), kRgbBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kRgbBytes);
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
    PLAnyBmp bmp;
    for (auto _ : state) {
        PLDataSource source(file.data(), file.size());
        PLAnyPicDecoder().DecodeSourceInto(source, "bench", bmp);
        benchmark::DoNotOptimize(bmp.Rows()[0]);
        benchmark::ClobberMemory();
    }
    // Counts decoded bytes, not the file's size, so the rates of both decoders compare directly
    // with the memcpy benchmark.
    state.SetBytesProcessed(state.iterations() * kRgbBytes);
}

void BM_DecodeJpeg24MP(benchmark::State& state) { Decode(state, BenchJpeg()); }
void BM_DecodeBmp24MP(benchmark::State& state) { Decode(state, BenchBmp()); }

}  // namespace

BENCHMARK(BM_MemcpyDecodedRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond);
