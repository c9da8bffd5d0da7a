#pragma once

#include <cstdint>

#include "PLPicDecoder.h"

// The common reader of the netpbm grey and colour formats: a plain (ASCII) and a raw (binary)
// variant each, a header of magic, width, height and maxval with "#" comments anywhere before
// the raster, and samples from 0 to maxval (1 to 65535; raw samples above 255 take two bytes,
// most significant first), scaled to 8 bits. Samples above maxval count as maxval.
class PLPnmDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

protected:
    // channels is 1 (grey, delivered as "L8") or 3 (colour, "R8G8B8"); plainMagic and rawMagic
    // are the digits after "P" of the two variants.
    PLPnmDecoder(int channels, char plainMagic, char rawMagic, const char* formatName)
        : m_Channels(channels), m_PlainMagic(plainMagic), m_RawMagic(rawMagic),
          m_FormatName(formatName) {}

private:
    uint32_t ReadHeaderNumber();
    uint32_t ReadPlainSample();
    void SkipSpaceAndComments();
    [[noreturn]] void Malformed(const char* what) const;

    const int m_Channels;
    const char m_PlainMagic;
    const char m_RawMagic;
    const char* const m_FormatName;

    const uint8_t* m_p = nullptr;  // the read position in the header or plain raster
    const uint8_t* m_End = nullptr;
    bool m_Raw = false;
    int m_Width = 0;
    int m_Height = 0;
    uint32_t m_MaxVal = 0;
};
