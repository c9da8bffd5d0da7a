#pragma once

#include <cstdint>

#include "PLBmpInfo.h"
#include "PLPixel32.h"

// A bitmap description plus a palette and a row table (row 0 is the top row). The base owns
// neither: a bare PLBmpBase is a view on another bitmap's rows and palette; the storage
// classes derived from PLBmp own both.
class PLBmpBase : public PLBmpInfo {
public:
    PLBmpBase() = default;
    // A view on rows and a palette that belong to someone else.
    PLBmpBase(const PLBmpInfo& info, uint8_t* const* rows, PLPixel32* palette)
        : PLBmpInfo(info), m_pLineArray(const_cast<uint8_t**>(rows)), m_pClrTab(palette) {}
    PLBmpBase(const PLBmpBase&) = delete;
    PLBmpBase& operator=(const PLBmpBase&) = delete;

    // Sets size and format, resolution (0, 0), and a grey palette for 8 bits or fewer.
    virtual void ResetInfo(int width, int height, const PLPixelFormat& format);

    uint8_t* const* Rows() const { return m_pLineArray; }
    PLPixel32* Palette() const { return m_pClrTab; }
    // Palette entries for this format: 2^bits for 8 bits per pixel or fewer, else 0.
    int PaletteEntries() const;

    // Entry i becomes (g, g, g, 255) with g = (255 div (n - 1)) * i.
    void FillGreyPalette();

protected:
    uint8_t** m_pLineArray = nullptr;
    PLPixel32* m_pClrTab = nullptr;
};
