#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

// Windows (3.x, 4 and 5 headers) and OS/2 (1.x and 2.x headers) bitmaps, also the first image
// of an OS/2 bitmap array ("BA"). Delivers:
//   1, 2, 4 and 8 bits per pixel, RLE4, RLE8  -> "I8" with the file's colour table;
//   16 bits (5-5-5 or bit fields), 24 bits    -> "R8G8B8";
//   32 bits                                   -> "X8R8G8B8" (the unused byte set to 255), or
//                                                "A8R8G8B8" when bit fields name an alpha mask
//                                                (16-bit layouts with alpha likewise).
// Resolution is given in dots per inch.
class PLBmpDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    struct Mask {
        uint32_t mask = 0;
        int shift = 0;
        uint32_t max = 0;  // mask >> shift
    };
    enum class Compression { None, Rle8, Rle4, BitFields };

    void ReadPalette(size_t start, size_t entries, size_t entryBytes);
    void SetMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
    void ReadUncompressed(PLBmp& bmp) const;
    // Follows the run-length codes to their end, filling bmp when it is given; throws code 11
    // when the data ends first, so that ReadHeader refuses such files before allocating.
    void WalkRle(PLBmp* bmp) const;
    uint8_t* RowForFileLine(PLBmp& bmp, int64_t line) const;

    const uint8_t* m_pFile = nullptr;  // the file's first byte
    size_t m_FileSize = 0;
    size_t m_PixelStart = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_TopDown = false;
    int m_BitCount = 0;
    Compression m_Compression = Compression::None;
    std::array<Mask, 4> m_Masks{};  // red, green, blue, alpha
    std::array<PLPixel32, 256> m_Palette{};
    PLPixelFormat m_Format;
};
