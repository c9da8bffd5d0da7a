#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

// Photoshop (version 1 files): the merged image, raw or PackBits-compressed. Delivers:
//   bitmap mode (1 bit)                   -> "I8" with white and black;
//   grayscale, 8 or 16 bits               -> "L8", or "A8R8G8B8" with a second (alpha) channel;
//   indexed, 8 bits                       -> "I8" with the file's colour table;
//   RGB, 8 or 16 bits                     -> "R8G8B8", or "A8R8G8B8" with a fourth channel.
// 16-bit samples are scaled to 8 bits. Other colour modes are code 6 "This PSD color mode is
// not supported."; 32-bit samples, ZIP compression and large-document (version 2) files are
// code 6 as well. Resolution in dots per inch from the resolution resource, when present.
class PLPSDDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    void ReadResolution(const uint8_t* resources, size_t size);
    void StoreChannelRow(PLBmp& bmp, int channel, int y, const uint8_t* src) const;

    const uint8_t* m_pData = nullptr;  // the image data section (after its compression word)
    size_t m_DataBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_FileChannels = 0;
    int m_Channels = 0;  // channels this reader takes from the file
    int m_Depth = 0;
    int m_Mode = 0;
    bool m_Rle = false;
    PLPoint m_Resolution{0, 0};
    PLPixelFormat m_Format;
    std::array<PLPixel32, 256> m_Palette{};
};
