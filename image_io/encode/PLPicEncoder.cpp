/*
 * Shared groundwork for encoders: it rejects bitmaps that cannot be written, chooses between grey
 * and colour output, and holds back a colour profile that does not fit that choice. An encoder
 * hands the byte count from CheckEncodable to PlanColour, which clears the warnings, so Warn has
 * to come after it.
 */
#include "PLPicEncoder.h"

#include "PLBmpBase.h"
#include "PLTextException.h"

int PLPicEncoder::CheckEncodable(const PLBmpBase& bmp) {
    if (bmp.BitsPerPixel() != 32 && bmp.BitsPerPixel() != 24) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED,
                              "Encoder: pixel format " + bmp.Format().GetName() +
                                  " cannot be written; 24 or 32 bits per pixel expected.");
    }
    if (bmp.Width() <= 0 || bmp.Height() <= 0 || bmp.Rows() == nullptr) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED, "Encoder: the bitmap is empty.");
    }
    return bmp.BitsPerPixel() / 8;
}

bool PLPicEncoder::IsGrey(const PLBmpBase& bmp, int bytesPerPixel) {
    const size_t width = static_cast<size_t>(bmp.Width());
    for (int y = 0; y < bmp.Height(); ++y) {
        const uint8_t* p = bmp.Rows()[y];
        // Branch-free accumulation per row keeps the check at memory speed.
        unsigned differs = 0;
        for (size_t x = 0; x < width; ++x, p += bytesPerPixel) {
            // The OR stays 0 only while all three bytes agree: 7, 7, 8 gives 0 | 15 = 15. A fourth
            // byte is ignored.
            differs |= static_cast<unsigned>(p[0] ^ p[1]) | static_cast<unsigned>(p[1] ^ p[2]);
        }
        if (differs != 0) return false;
    }
    return true;
}

const PLImageMetadata& PLPicEncoder::Metadata() const {
    // One shared empty record stands in for unset metadata.
    static const PLImageMetadata kNone;
    return m_Metadata ? *m_Metadata : kNone;
}

void PLPicEncoder::Warn(std::string_view warning) const { PLJoinWarning(m_Warning, warning); }

PLPicEncoder::ColourPlan PLPicEncoder::PlanColour(const PLBmpBase& bmp, int bytesPerPixel) const {
    m_Warning.clear();  // every encoder plans its colour first
    const std::vector<uint8_t>& icc = Metadata().icc;
    switch (PLProfileSpaceOf(icc)) {
        case PLProfileSpace::Rgb:
            // The profile settles it, so no pixels are scanned.
            return {false, &icc};
        case PLProfileSpace::Grey: {
            const bool grey = IsGrey(bmp, bytesPerPixel);
            // A coloured picture loses a grey profile, not its colour.
            return {grey, grey ? &icc : nullptr};
        }
        default:
            return {IsGrey(bmp, bytesPerPixel), nullptr};
    }
}
