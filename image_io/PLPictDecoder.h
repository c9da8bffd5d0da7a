#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

class PLJPEGDecoder;

// Macintosh PICT, version 1 and 2 pictures after the 512-byte file header. Reads the first
// image the picture draws; every opcode before it is skipped by its documented length.
//   BitsRect, BitsRgn, PackBitsRect, PackBitsRgn with a 1-bit bitmap or a 1, 2, 4 or 8-bit
//   pixel map                               -> "I8" with the colour table (black and white
//                                              for bitmaps);
//   DirectBitsRect, DirectBitsRgn of 16 or 32 bits, pack types 1 to 4
//                                           -> "R8G8B8" (an alpha plane is dropped);
//   QuickTime-compressed JPEG (opcode 0x8200) -> the given JPEG reader's image.
// A picture that ends before it draws an image is code 2; other QuickTime codecs and pixel
// sizes are code 6. Resolution in dots per inch from the pixel map (0 for bitmaps).
class PLPictDecoder : public PLPicDecoder {
public:
    explicit PLPictDecoder(PLJPEGDecoder& jpeg) : m_Jpeg(jpeg) {}

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    class Cursor;

private:
    enum class Packing { Indexed, Direct16, Direct32Unpacked, Direct32Rgb, Direct32Planar };

    PLBmpInfo ReadBitsOpcode(Cursor& c, uint16_t opcode);
    PLBmpInfo ReadQuickTime(Cursor& c);
    void StoreRow(PLBmp& bmp, int y, const uint8_t* row) const;

    PLJPEGDecoder& m_Jpeg;
    bool m_UsesJpeg = false;

    const uint8_t* m_pData = nullptr;  // the image's rows, up to the end of the file
    const uint8_t* m_pEnd = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_PixelSize = 0;
    int m_Components = 3;
    size_t m_RowBytes = 0;      // bytes per row as stored (unpacked)
    size_t m_DecodedBytes = 0;  // bytes per row after unpacking
    bool m_Packed = false;
    Packing m_Packing = Packing::Indexed;
    PLPixelFormat m_Format;
    std::array<PLPixel32, 256> m_Palette{};
};
