#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

// ZSoft PCX, run-length encoded or uncompressed. Delivers:
//   1, 2, 4 or 8 bits in one plane, or 1 bit in 2 to 4 planes (16 colours in four planes)
//                                -> "I8"; 8 bits take the 256-colour palette after the 0x0C
//                                   marker at the end of the file, fewer the header's 16
//                                   colours (1-bit files without one are black and white);
//   8 bits in three planes       -> "R8G8B8";
//   8 bits in four planes        -> "A8R8G8B8" (the fourth plane is alpha).
// More than four planes is code 7 "Can't handle more than 4 planes."; other layouts are code 7
// as well. Runs may cross the ends of planes and lines. Resolution in dots per inch.
class PLPCXDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    void StoreLine(PLBmp& bmp, int y, const uint8_t* line) const;

    const uint8_t* m_pData = nullptr;  // the image data after the header, to the end of the file
    size_t m_DataBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Bits = 0;    // bits per pixel in one plane
    int m_Planes = 0;
    size_t m_BytesPerLine = 0;  // per plane
    bool m_Rle = false;
    PLPixelFormat m_Format;
    std::array<PLPixel32, 256> m_Palette{};
};
