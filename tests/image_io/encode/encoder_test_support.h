#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "PLAnyBmp.h"
#include "PLFileSink.h"
#include "PLPicEncoder.h"

// A fresh folder under the system's temporary folder, removed with its contents afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixmill-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::filesystem::path& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

// A 32-bit test image with smooth areas, hard edges, noise and varying alpha: every PNG filter
// type gets chosen somewhere, and a wrong channel order shows.
inline void FillTestImage(PLAnyBmp& bmp, int width, int height,
                          const PLPixelFormat& format = PLPixelFormat::A8R8G8B8) {
    bmp.Allocate(width, height, format);
    uint32_t state = 2024;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bmp.Rows()[y];
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const uint8_t noise = static_cast<uint8_t>((state >> 16) & 7);
            uint8_t* p = row + 4 * x;
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));  // blue
            p[1] = static_cast<uint8_t>((y * 7 + noise) & 0xFF);                 // green
            p[2] = static_cast<uint8_t>(((x / 5 + y / 3) % 2) ? 230 : 20);        // red
            p[3] = static_cast<uint8_t>((x + y) * 13);                           // alpha
        }
    }
}

// Smooth ramps over the colours of a 32-bit picture, its alpha left as it is: what a lossy
// codec keeps within a small error, while a wrong channel order would be far off.
inline void FillSmoothColours(PLAnyBmp& bmp) {
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            uint8_t* p = bmp.Rows()[y] + 4 * x;
            p[0] = static_cast<uint8_t>(40 + x);
            p[1] = static_cast<uint8_t>(100 + y);
            p[2] = static_cast<uint8_t>(220 - x / 2);
        }
    }
}

// A 4 x 3 opaque grey ramp, for the writers' handling of grey pictures and profiles.
inline void FillGreyRamp(PLAnyBmp& bmp) {
    bmp.Allocate(4, 3, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = bmp.Rows()[y] + 4 * x;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(40 * x + y);
            p[3] = 255;
        }
    }
}

inline void EncodeToFile(const PLPicEncoder& encoder, const PLBmpBase& bmp, const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    PLFileSink sink(fd);
    try {
        encoder.Encode(bmp, sink);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ASSERT_EQ(::close(fd), 0);
}

// Pixel (x, y) of a bitmap whose bytes lie B, G, R[, A].
inline const uint8_t* BgraAt(const PLBmpBase& bmp, int x, int y) {
    return bmp.Rows()[y] + bmp.BitsPerPixel() / 8 * x;
}

// The same test image in "R8G8B8" (bytes B, G, R): what the JPEG reader delivers.
inline void FillTestImage24(PLAnyBmp& bmp, int width, int height) {
    PLAnyBmp full;
    FillTestImage(full, width, height);
    bmp.Allocate(width, height, PLPixelFormat::R8G8B8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) bmp.Rows()[y][3 * x + k] = full.Rows()[y][4 * x + k];
        }
    }
}
