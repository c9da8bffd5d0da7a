#pragma once

#include <array>
#include <cstdint>

#include "PLPicDecoder.h"
#include "PLPixel32.h"

// IFF-85 pictures: FORM ILBM (interleaved bitplanes) and FORM PBM (chunky pixels) with their
// BMHD, CMAP, CAMG and BODY chunks, bodies uncompressed or ByteRun1. Delivers:
//   1 to 8 bitplanes, PBM              -> "I8" with the colour map (or a grey ramp without
//                                         one); extra-half-brite pictures get the 32 halved
//                                         colours as palette entries 32 to 63;
//   HAM6 and HAM8                      -> "R8G8B8";
//   24 bitplanes                       -> "R8G8B8".
// Mask planes are skipped. Other plane counts, and other FORM types, are code 6. IFF carries
// no resolution; it is reported as 0.
class PLIFF85Decoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    size_t LineBytes() const;
    void StoreLine(PLBmp& bmp, int y, const uint8_t* line) const;

    const uint8_t* m_pBody = nullptr;
    size_t m_BodyBytes = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Planes = 0;
    bool m_Pbm = false;
    bool m_Mask = false;        // a mask plane follows each line's bitplanes
    bool m_Compressed = false;
    bool m_Ham = false;
    PLPixelFormat m_Format;
    std::array<PLPixel32, 256> m_Palette{};
};
