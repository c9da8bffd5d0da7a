#pragma once

#include <cstdint>

#include "PLPicDecoder.h"

// SGI image files, verbatim and run-length encoded, 1 or 2 bytes per sample. Delivers:
//   1 channel  -> "L8";   2 channels (grey, alpha) -> "A8R8G8B8";
//   3 channels -> "R8G8B8";   4 channels -> "A8R8G8B8".
// 2-byte samples are scaled from 0..65535 to 8 bits. Rows are stored bottom-up. Files of more
// than four channels and the obsolete dithered, screen and colour-map files are code 6.
// SGI files carry no resolution; it is reported as 0.
class PLSGIDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    void UnpackRow(const uint8_t* packed, size_t size, uint8_t* dst) const;
    void StoreChannelRow(PLBmp& bmp, int channel, int y, const uint8_t* src) const;

    const uint8_t* m_pFile = nullptr;
    size_t m_FileBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Channels = 0;
    int m_BytesPerSample = 0;
    bool m_Rle = false;
    PLPixelFormat m_Format;
};
