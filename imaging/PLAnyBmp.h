#pragma once

#include <memory>
#include <vector>

#include "PLBmp.h"
#include "PLPixelBlock.h"

// A bitmap in plain memory: rows top to bottom, unpadded; the palette in a block of its own.
// New pixel memory is not cleared. Allocation failures throw std::bad_alloc; absurd sizes throw
// PLTextException code 10.
class PLAnyBmp : public PLBmp {
public:
    // A 16 x 16 "I8" bitmap with a grey palette.
    PLAnyBmp();
    ~PLAnyBmp() override;

    size_t MemoryUsed() const override;
    int RowBytes() const override;

    static uint64_t RowBytesFor(int width, int bitsPerPixel);

    // Exchanges the whole content (description, pixels, palette, rows) with other.
    void Swap(PLAnyBmp& other) noexcept;

protected:
    void AllocateStorage(int width, int height, const PLPixelFormat& format) override;
    void BuildRowTable() override;
    void ReleaseStorage() override;

private:
    PLPixelBlock m_Pixels;
    size_t m_PixelBytes = 0;
    std::unique_ptr<PLPixel32[]> m_PaletteBlock;
    std::vector<uint8_t*> m_RowTable;
};
