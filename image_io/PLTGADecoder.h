#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

// Truevision Targa, uncompressed (image types 1, 2, 3) and run-length encoded (9, 10, 11).
// Delivers:
//   colour-mapped, 8-bit indices       -> "I8" with the colour map (15, 16, 24 or 32-bit
//                                          entries) placed from its first-entry index on;
//   grey, 8 bits                       -> "L8";
//   true colour, 15, 16 or 24 bits     -> "R8G8B8" (5-bit channels widened to 8 bits);
//   true colour, 32 bits               -> "A8R8G8B8", keeping the file's alpha.
// Runs may cross row ends. Bottom-left, top-left and right-to-left origins are honoured.
// Targa carries no resolution; it is reported as 0.
class PLTGADecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    void ReadColourMap(const uint8_t* entries, size_t count, size_t first, int entryBits);
    void PutPixel(PLBmp& bmp, uint64_t index, const uint8_t* src) const;

    const uint8_t* m_pPixels = nullptr;  // the pixel data, up to the end of the file
    size_t m_PixelBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;  // bits per file pixel
    bool m_Rle = false;
    bool m_TopDown = false;
    bool m_RightToLeft = false;
    PLPixelFormat m_Format;
    std::array<PLPixel32, 256> m_Palette{};
};
