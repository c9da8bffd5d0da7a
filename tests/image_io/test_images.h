#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLBmp.h"
#include "PLPixel32.h"

// The fixture folder (compile definition).
inline std::string DataPath(const std::string& name) {
    return std::string(PIXMILL_IMAGE_IO_DATA) + "/" + name;
}

// A reference image: the pixels a fixture was made from, as R, G, B, A.
struct Reference {
    int width = 0;
    int height = 0;
    std::vector<PLPixel32> pixels;
    PLPixel32 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads the binary netpbm files the fixture script writes: P4 (1 = black), P5, P6 and P7 with
// GRAYSCALE_ALPHA or RGB_ALPHA, all with maxval 255.
inline Reference LoadReference(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + name);
    std::string magic;
    in >> magic;
    Reference ref;
    int channels = 0;
    if (magic == "P7") {
        std::string key;
        while (in >> key && key != "ENDHDR") {
            std::string value;
            in >> value;
            if (key == "WIDTH") ref.width = std::stoi(value);
            if (key == "HEIGHT") ref.height = std::stoi(value);
            if (key == "DEPTH") channels = std::stoi(value);
        }
    } else {
        int maxval = 1;
        in >> ref.width >> ref.height;
        if (magic != "P4") in >> maxval;
        channels = magic == "P6" ? 3 : 1;
    }
    in.get();
    const size_t n = static_cast<size_t>(ref.width) * ref.height;
    if (magic == "P4") {
        const size_t rowBytes = (ref.width + 7) / 8;
        std::vector<uint8_t> bits(rowBytes * ref.height);
        in.read(reinterpret_cast<char*>(bits.data()), bits.size());
        for (int y = 0; y < ref.height; ++y) {
            for (int x = 0; x < ref.width; ++x) {
                const bool black = (bits[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                const uint8_t v = black ? 0 : 255;
                ref.pixels.emplace_back(v, v, v, 255);
            }
        }
        return ref;
    }
    std::vector<uint8_t> bytes(n * channels);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &bytes[i * channels];
        switch (channels) {
        case 1: ref.pixels.emplace_back(p[0], p[0], p[0], 255); break;
        case 2: ref.pixels.emplace_back(p[0], p[0], p[0], p[1]); break;
        case 3: ref.pixels.emplace_back(p[0], p[1], p[2], 255); break;
        default: ref.pixels.emplace_back(p[0], p[1], p[2], p[3]); break;
        }
    }
    return ref;
}

// The pixel of a decoded bitmap as R, G, B, A, whatever its format.
inline PLPixel32 PixelAt(const PLBmp& bmp, int x, int y) {
    const uint8_t* row = bmp.Rows()[y];
    const std::string& name = bmp.Format().GetName();
    if (name == "L1") return bmp.Palette()[(row[x / 8] >> (7 - x % 8)) & 1];
    if (name == "I8") return bmp.Palette()[row[x]];
    if (name == "L8") return PLPixel32(row[x], row[x], row[x], 255);
    if (name == "R8G8B8") return PLPixel32(row[3 * x + 2], row[3 * x + 1], row[3 * x], 255);
    if (name == "A8R8G8B8" || name == "X8R8G8B8") {
        return PLPixel32(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]);
    }
    throw std::logic_error("PixelAt: unexpected format " + name);
}

// The largest difference of any channel between the bitmap and the reference; -1 for sizes
// that differ.
inline int MaxDifference(const PLBmp& bmp, const Reference& ref) {
    if (bmp.Width() != ref.width || bmp.Height() != ref.height) return -1;
    int worst = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const PLPixel32 a = PixelAt(bmp, x, y);
            const PLPixel32 b = ref.At(x, y);
            for (int d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}) worst = std::max(worst, std::abs(d));
        }
    }
    return worst;
}
