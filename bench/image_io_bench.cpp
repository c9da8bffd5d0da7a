// Decoding a 24-megapixel image from memory, against a plain memcpy of the decoded pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBitmapLimits.h"  // bench_images.h uses it without including it
#include "PLDataSource.h"
#include "bench_images.h"

namespace {

constexpr size_t kRgbBytes = size_t{kBenchWidth} * kBenchHeight * 3;

// A photo-like test image: smooth gradients with some fine texture, as B, G, R rows.
std::vector<uint8_t> PhotoPixels() {
    std::vector<uint8_t> bgr(kRgbBytes);
    uint32_t state = 12345;
    for (int y = 0; y < kBenchHeight; ++y) {
        uint8_t* p = &bgr[size_t{3} * kBenchWidth * y];
        for (int x = 0; x < kBenchWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 29);
            p[0] = static_cast<uint8_t>((x / 24 + noise) & 0xFF);
            p[1] = static_cast<uint8_t>((y / 16 + noise) & 0xFF);
            p[2] = static_cast<uint8_t>(((x + y) / 40 + noise) & 0xFF);
        }
    }
    return bgr;
}

const std::vector<uint8_t>& BenchJpeg() {
    static const std::vector<uint8_t> jpeg = [] {
        const std::vector<uint8_t> bgr = PhotoPixels();
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = kBenchWidth;
        c.image_height = kBenchHeight;
        c.input_components = 3;
        c.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = const_cast<uint8_t*>(&bgr[size_t{3} * kBenchWidth * c.next_scanline]);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        std::vector<uint8_t> bytes(out, out + size);
        jpeg_destroy_compress(&c);
        std::free(out);
        return bytes;
    }();
    return jpeg;
}

const std::vector<uint8_t>& BenchBmp() {
    static const std::vector<uint8_t> bmp = [] {
        const std::vector<uint8_t> bgr = PhotoPixels();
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
    state.SetBytesProcessed(state.iterations() * kRgbBytes);
}

void BM_DecodeJpeg24MP(benchmark::State& state) { Decode(state, BenchJpeg()); }
void BM_DecodeBmp24MP(benchmark::State& state) { Decode(state, BenchBmp()); }

}  // namespace

BENCHMARK(BM_MemcpyDecodedRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg24MP)->Unit(benchmark::kMillisecond);
