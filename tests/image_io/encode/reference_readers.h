#pragma once

// Independent read-back for the encoder tests: the libraries' own reading code, so a round trip
// does not depend on our writers and readers agreeing on a mistake.
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
    int width = 0;
    int height = 0;
    int channels = 0;            // 3 (RGB) or 4 (RGBA); grey files are expanded
    std::vector<uint8_t> pixels;  // rows top to bottom, channels R, G, B[, A]
    // Format details the tests check.
    int jpegHSamp = 0, jpegVSamp = 0;
    bool jpegProgressive = false;
    int tiffCompression = 0, tiffPredictor = 0;
    int storedColourChannels = 0;  // as stored in the file: 1 (grey) or 3
};

DecodedImage ReadPngReference(const std::string& path);
DecodedImage ReadJpegReference(const std::string& path);
DecodedImage ReadTiffReference(const std::string& path);

// Debian's dwebp, run on the file: always RGBA. HaveDwebp is false where it is not installed.
bool HaveDwebp();
DecodedImage ReadWebpWithDwebp(const std::string& path);

// Debian's djxl, run on the file, its PNG read back as above. HaveDjxl is false where it is not
// installed.
bool HaveDjxl();
DecodedImage ReadJxlWithDjxl(const std::string& path);
