#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "bench_images.h"

// A photo-like benchmark picture as B, G, R rows: smooth gradients with fine noise. noiseShift
// sets the noise's size (a 32-bit random number shifted right by it), seed its pattern.
inline std::vector<uint8_t> PhotoLikeBgr(uint32_t seed, int noiseShift) {
    std::vector<uint8_t> bgr(size_t{3} * kBenchWidth * kBenchHeight);
    uint32_t state = seed;
    for (int y = 0; y < kBenchHeight; ++y) {
        uint8_t* p = &bgr[size_t{3} * kBenchWidth * y];
        for (int x = 0; x < kBenchWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> noiseShift);
            p[0] = static_cast<uint8_t>((x / 24 + noise) & 0xFF);
            p[1] = static_cast<uint8_t>((y / 16 + noise) & 0xFF);
            p[2] = static_cast<uint8_t>(((x + y) / 40 + noise) & 0xFF);
        }
    }
    return bgr;
}

// The picture as a baseline JPEG file's bytes at quality 90.
inline std::vector<uint8_t> EncodeBenchJpeg(const std::vector<uint8_t>& bgr) {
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
}
