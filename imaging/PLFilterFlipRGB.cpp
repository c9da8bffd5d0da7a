/*
 * Swaps the red and blue bytes of each pixel and renames the format to match. Bitmaps that are not
 * 24 or 32 bits deep, or whose format name lacks either colour, become 32-bit colour first; then
 * the name changes, and last the pixels.
 */
#include "PLFilterFlipRGB.h"

#include "PLBmp.h"
#include "PLColourFilterSupport.h"
#include "PLColourMath.h"

namespace {

// Looks for the letters R and B, so that SwapRedBlue has two channels to exchange in the name.
bool NamesRedAndBlue(const PLPixelFormat& format) {
    const std::string& name = format.GetName();
    return name.find('R') != std::string::npos && name.find('B') != std::string::npos;
}

void SwapRows4(PLBmp& bitmap) {
    uint8_t* const* rows = bitmap.Rows();
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int x = 0; x < width; ++x, p += 4) {
            const uint32_t v = PLLoad32(p);
            // The first mask keeps bytes 1 and 3, and the shifts exchange bytes 0 and 2:
            // 0xFF102030 becomes 0xFF302010.
            PLStore32(p, (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16);
        }
    }
}

void SwapRows3(PLBmp& bitmap) {
    uint8_t* const* rows = bitmap.Rows();
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int x = 0; x < width; ++x, p += 3) {
            const uint8_t b = p[0];
            p[0] = p[2];
            p[2] = b;
        }
    }
}

}  // namespace

void PLFilterFlipRGB::ProcessInPlace(PLBmp& bitmap) const {
    if (PLColourPixelStep(bitmap.BitsPerPixel()) == 0 || !NamesRedAndBlue(bitmap.Format())) {
        PLConvertTo32InPlace(bitmap);
    }
    // Only the name changes: same depth, same rows. ResetInfo also clears the resolution.
    const PLPoint resolution = bitmap.Resolution();
    bitmap.ResetInfo(bitmap.Width(), bitmap.Height(), bitmap.Format().SwapRedBlue());
    bitmap.SetResolution(resolution);
    // The depth is read again here because the conversion above may have changed it.
    if (bitmap.BitsPerPixel() == 32) {
        SwapRows4(bitmap);
    } else {
        SwapRows3(bitmap);
    }
}
