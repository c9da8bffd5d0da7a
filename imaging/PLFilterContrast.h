#pragma once

#include <cstdint>

#include "PLFilter.h"

// c -> contrast * (c + offset - 256) + 128 per colour channel, clamped to 0..255.
class PLFilterContrast : public PLFilter {
public:
    PLFilterContrast(double contrast, uint8_t offset)
        : m_Contrast(contrast), m_Offset(static_cast<double>(offset) - 128) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // The same result as the default, computed in the bitmap's own rows.
    void FilterInPlace(PLBmp& bitmap) const override;

    double GetContrast() const { return m_Contrast; }
    // The offset as stored: the 8-bit offset minus 128.
    double GetShiftedOffset() const { return m_Offset; }

private:
    double m_Contrast;
    double m_Offset;
};
