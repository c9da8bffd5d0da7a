#include "PLFilterResizeBilinear.h"

#include <string>

#include "C2PassScale.h"
#include "PLAnyBmp.h"
#include "PLBilinearContribDef.h"
#include "PLRowOps.h"
#include "PLTextException.h"

namespace {

// An 8-bit palette that maps every index to its own grey: scaling the indices then scales the
// grey values, so the image can keep its one byte per pixel.
bool HasIdentityGreyPalette(const PLBmpBase& bmp) {
    const PLPixel32* palette = bmp.Palette();
    if (bmp.BitsPerPixel() != 8 || !palette) return false;
    for (int i = 0; i < 256; ++i) {
        const auto g = static_cast<uint8_t>(i);
        if (!(palette[i] == PLPixel32(g, g, g, 255))) return false;
    }
    return true;
}

template <class DataClass>
void Scale(const PLContribDef& kernel, const PLBmpBase& source, PLBmp& target,
           const PLPixelFormat& format, int newX, int newY) {
    // Refuse absurd working memory before the target takes its share.
    C2PassScale<DataClass>::CheckWorkingMemory(source.Width(), source.Height(), newX, newY,
                                               kernel.FilterWidth());
    target.Allocate(newX, newY, format, nullptr, 0, source.Resolution());
    C2PassScale<DataClass>(kernel).ScaleImage(source.Rows(), source.Width(), source.Height(),
                                              target.Rows(), newX, newY);
    if (format.BitsPerPixel() <= 8) target.AssignPalette(source.Palette());
}

}  // namespace

void PLFilterResizeBilinear::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (m_NewXSize <= 0 || m_NewYSize <= 0) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN,
                              "Cannot resize to " + std::to_string(m_NewXSize) + " x " +
                                  std::to_string(m_NewYSize) +
                                  " pixels: width and height must be at least 1.");
    }
    if (source.Width() <= 0 || source.Height() <= 0) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN, "Cannot resize an empty image.");
    }
    if (PLIsSameBitmap(source, target)) return FilterInPlace(target);

    const PLBilinearContribDef kernel(PLBilinearContribDef::kDefaultWidth);
    switch (source.BitsPerPixel()) {
        case 32:
            return Scale<CDataRGBA_UBYTE>(kernel, source, target, source.Format(), m_NewXSize,
                                          m_NewYSize);
        case 24:
            return Scale<CDataRGB_UBYTE>(kernel, source, target, source.Format(), m_NewXSize,
                                         m_NewYSize);
        default:
            break;
    }
    if (HasIdentityGreyPalette(source)) {
        return Scale<CDataL_UBYTE>(kernel, source, target, source.Format(), m_NewXSize, m_NewYSize);
    }
    // Palette indices, packed and 16- or 48-bit pixels cannot be blended byte by byte.
    PLAnyBmp converted;
    converted.CopyFrom(source, PLPixelFormat::A8R8G8B8);
    Scale<CDataRGBA_UBYTE>(kernel, converted, target, PLPixelFormat::A8R8G8B8, m_NewXSize,
                           m_NewYSize);
}
