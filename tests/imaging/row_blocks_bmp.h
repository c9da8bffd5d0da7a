#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLBmp.h"

// A bitmap whose every row is a heap block of exactly its unpadded length, so that
// AddressSanitizer reports any read or write past the end (or before the start) of a row, not
// only of the last one. Rows start zero-filled.
class RowBlocksBmp : public PLBmp {
public:
    RowBlocksBmp() { AllocateStorage(1, 1, PLPixelFormat::I8); }
    ~RowBlocksBmp() override { ReleaseStorage(); }

    size_t MemoryUsed() const override { return 0; }
    int RowBytes() const override {
        return static_cast<int>(PLUnpaddedRowBytes(m_Width, BitsPerPixel()));
    }

protected:
    void AllocateStorage(int width, int height, const PLPixelFormat& format) override {
        ReleaseStorage();
        const size_t rowBytes = PLUnpaddedRowBytes(width, format.BitsPerPixel());
        m_Blocks.resize(static_cast<size_t>(height));
        for (auto& block : m_Blocks) {
            // A zero-length row still gets its own block; new[] of 0 elements is valid.
            block = std::make_unique<uint8_t[]>(rowBytes);
        }
        const int bpp = format.BitsPerPixel();
        if (bpp > 0 && bpp <= 8) {
            m_Palette = std::make_unique<PLPixel32[]>(size_t{1} << bpp);
            m_pClrTab = m_Palette.get();
        }
        ResetInfo(width, height, format);
    }
    void BuildRowTable() override {
        m_Table.resize(m_Blocks.size());
        for (size_t y = 0; y < m_Blocks.size(); ++y) m_Table[y] = m_Blocks[y].get();
        m_pLineArray = m_Table.data();
    }
    void ReleaseStorage() override {
        m_Blocks.clear();
        m_Table.clear();
        m_Palette.reset();
        ClearInfo();
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> m_Blocks;
    std::vector<uint8_t*> m_Table;
    std::unique_ptr<PLPixel32[]> m_Palette;
};
