#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "PLPicDecoder.h"
#include "metafile/MetafileLayout.h"

// Windows metafiles (plain, or placeable with the leading D7 CD C6 9A and its 22-byte header)
// and enhanced metafiles, told apart by their content and played by our own record player
// onto a white picture of the metafile's natural size:
//   placeable  the bounding box at its units per inch (1440 when the header says 0), at 96 dpi;
//   enhanced   the frame (hundredths of a millimetre) at 96 dpi, else the bounds in pixels;
//   plain      no size: 320 x 200.
// A width below 1 becomes 320, a height below 1 becomes 200. Delivers "X8R8G8B8" with the
// unused byte 255, at 96 dpi where the size came from physical units (else 0).
// Text records are not drawn (the picture does not depend on the fonts of the machine); the
// player's other choices are listed at metafile::GdiCanvas. Data that is no metafile, or that
// draws nothing the player understands, fails with code 6; a natural size beyond the bitmap
// ceiling fails with code 10.
class PLWEMFDecoder : public PLPicDecoder {
public:
    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

private:
    const uint8_t* m_pData = nullptr;
    size_t m_Size = 0;
    std::optional<metafile::MetafileLayout> m_Layout;
};
