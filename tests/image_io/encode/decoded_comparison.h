#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "encoder_test_support.h"
#include "reference_readers.h"

// How far a decoded RGB[A] image lies from the bitmap (B, G, R[, A]) it was written from: the
// largest and the mean channel difference over the colours, and the alpha differences. Without
// alpha, every decoded pixel must be opaque; alpha differences up to alphaTolerance are no
// mismatch (lossy codecs move alpha too).
struct ImageDifference {
    int largest = 0;
    double mean = 0;
    int alphaMismatches = 0;
    double alphaMean = 0;
};

inline ImageDifference CompareWithDecoded(const PLBmpBase& bmp, const DecodedImage& image,
                                          bool alpha, int alphaTolerance = 0) {
    ImageDifference d;
    EXPECT_EQ(image.width, bmp.Width());
    EXPECT_EQ(image.height, bmp.Height());
    if (image.width != bmp.Width() || image.height != bmp.Height()) return {255, 255, 1, 255};
    long total = 0;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            const uint8_t* want = BgraAt(bmp, x, y);
            const uint8_t* got =
                &image.pixels[(static_cast<size_t>(y) * image.width + x) * image.channels];
            for (int k = 0; k < 3; ++k) {
                const int diff = std::abs(got[k] - want[2 - k]);
                d.largest = std::max(d.largest, diff);
                total += diff;
            }
            const int gotAlpha = image.channels == 4 ? got[3] : 255;
            const int alphaDiff = std::abs(gotAlpha - (alpha ? want[3] : 255));
            if (alphaDiff > alphaTolerance) ++d.alphaMismatches;
            d.alphaMean += alphaDiff;
        }
    }
    d.mean = static_cast<double>(total) / (3.0 * bmp.Width() * bmp.Height());
    d.alphaMean /= static_cast<double>(bmp.Width()) * bmp.Height();
    return d;
}

// Our own reader's result in the reference readers' form (RGBA).
inline DecodedImage ReadWithOurReader(const std::string& path) {
    PLAnyBmp back;
    PLAnyPicDecoder().DecodeFileInto(path, back, PLPixelFormat::A8R8G8B8);
    DecodedImage image;
    image.width = back.Width();
    image.height = back.Height();
    image.channels = 4;
    for (int y = 0; y < back.Height(); ++y) {
        for (int x = 0; x < back.Width(); ++x) {
            const uint8_t* p = BgraAt(back, x, y);
            image.pixels.insert(image.pixels.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    return image;
}

// Writes the test image at qualities 10, 50 and 100 through the encoder that make gives for a
// quality: each step must give a larger file that reads back closer to the image.
inline void ExpectHigherQualityGivesLargerFilesAndCloserPixels(
    const std::function<std::unique_ptr<PLPicEncoder>(int quality)>& make,
    const std::string& extension) {
    PLAnyBmp bmp;
    FillTestImage(bmp, 97, 61);
    TempFolder dir;
    double previousMean = 1e9;
    uintmax_t previousSize = 0;
    for (int quality : {10, 50, 100}) {
        const std::string path = dir.File("q" + std::to_string(quality) + "." + extension);
        EncodeToFile(*make(quality), bmp, path);
        const double mean = CompareWithDecoded(bmp, ReadWithOurReader(path), false).mean;
        const uintmax_t size = std::filesystem::file_size(path);
        EXPECT_LT(mean, previousMean) << "quality " << quality;
        EXPECT_GT(size, previousSize) << "quality " << quality;
        previousMean = mean;
        previousSize = size;
    }
}
