// The converter's image writers on a photo-like 1920 x 1080 image, against a plain memcpy of
// the bitmap's bytes. Output goes to /dev/null through the same buffered sink as real files.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "PLAnyBmp.h"
#include "PLBmpEncoder.h"
#include "PLFileSink.h"
#include "PLJPEGEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"

namespace {

// Compares the encoders on one shared picture, which PhotoLike builds on its first call and keeps.
// The BM_ functions choose an encoder and its settings, and Encode runs it against a descriptor
// for /dev/null. Throughput counts the 1920 * 1080 * 3 = 6,220,800 uncompressed bytes for every
// format, while bytes_out shows how far each one shrinks them.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Smooth shading with fine noise: compresses like a photograph, unlike random bytes.
const PLAnyBmp& PhotoLike() {
    // Callers fetch the picture before their timed loop, so building it is not measured.
    static const std::unique_ptr<PLAnyBmp> bmp = [] {
        auto image = std::make_unique<PLAnyBmp>();
        PLAnyBmp& b = *image;
        b.Allocate(kWidth, kHeight, PLPixelFormat::R8G8B8);
        uint32_t state = 99;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                state = state * 1664525u + 1013904223u;
                // The top three bits give 0 to 7, so the noise lies between -4 and 3.
                const int noise = static_cast<int>(state >> 29) - 4;
                uint8_t* p = b.Rows()[y] + 3 * x;
                // The wave spans 40 to 200 and the noise widens that to 36 to 203, so the clamp
                // matters only if these constants change.
                p[0] = static_cast<uint8_t>(std::clamp(int(120 + 80 * std::sin(x * 0.004) + noise), 0, 255));
                p[1] = static_cast<uint8_t>(std::clamp(int(110 + 60 * std::cos(y * 0.006 + x * 0.001) + noise), 0, 255));
                p[2] = static_cast<uint8_t>(std::clamp(int(90 + 70 * std::sin((x + y) * 0.003) + noise), 0, 255));
            }
        }
        return image;
    }();
    return *bmp;
}

constexpr size_t kImageBytes = size_t{kWidth} * kHeight * 3;

void BM_EncodeMemcpy(benchmark::State& state) {
    const PLAnyBmp& src = PhotoLike();
    auto dst = std::make_unique<uint8_t[]>(kImageBytes);
    for (auto _ : state) {
        // One copy for the whole picture relies on the rows lying back to back from Rows()[0]. A
        // row is 5760 bytes, a multiple of 4, so aligning rows to four bytes adds no padding.
        std::memcpy(dst.get(), src.Rows()[0], kImageBytes);
        benchmark::DoNotOptimize(dst.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_EncodeMemcpy)->Unit(benchmark::kMillisecond);

void Encode(benchmark::State& state, const PLPicEncoder& encoder) {
    const PLAnyBmp& src = PhotoLike();
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (auto _ : state) {
        // The sinks of all iterations write to one descriptor, which is closed after the loop, so
        // a sink must leave it open. A new sink per run also keeps one image's byte count apart
        // from the next.
        PLFileSink sink(fd);
        encoder.Encode(src, sink);
        // A plain counter keeps the last value assigned, so this reports the size of one encoded
        // image and not a sum over the runs.
        state.counters["bytes_out"] = static_cast<double>(sink.Size());
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void BM_EncodePNG(benchmark::State& state) { Encode(state, PLPNGEncoder(false)); }
void BM_EncodePNGInPieces(benchmark::State& state) { Encode(state, PLPNGEncoder(false, size_t{1} << 20)); }
void BM_EncodeJPEG(benchmark::State& state) { Encode(state, PLJPEGEncoder(90)); }
void BM_EncodeTIFF(benchmark::State& state) { Encode(state, PLTIFFEncoder(false)); }
void BM_EncodeBMP(benchmark::State& state) { Encode(state, PLBmpEncoder()); }
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePNGInPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJPEG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTIFF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBMP)->Unit(benchmark::kMillisecond);

}  // namespace
