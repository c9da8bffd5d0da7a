/*
 * Keeps pixels, palette and row pointers in separate owned blocks, with the inherited raw pointers
 * aimed into them. AllocateStorage frees the old content before building the new, so a refused
 * size leaves the bitmap empty rather than unchanged. BuildRowTable depends on the height and
 * format already being set.
 */
#include "PLAnyBmp.h"

#include "PLBitmapLimits.h"

#include <utility>

PLAnyBmp::PLAnyBmp() { AllocateStorage(16, 16, PLPixelFormat::I8); }

PLAnyBmp::~PLAnyBmp() = default;

uint64_t PLAnyBmp::RowBytesFor(int width, int bitsPerPixel) {
    return PLUnpaddedRowBytes(width, bitsPerPixel);
}

int PLAnyBmp::RowBytes() const { return static_cast<int>(RowBytesFor(m_Width, BitsPerPixel())); }

size_t PLAnyBmp::MemoryUsed() const {
    return sizeof(*this) + m_PixelBytes + (m_PaletteBlock ? PaletteEntries() * sizeof(PLPixel32) : 0) +
           m_RowTable.capacity() * sizeof(uint8_t*);
}

void PLAnyBmp::Swap(PLAnyBmp& other) noexcept {
    using std::swap;
    swap(static_cast<PLBmpInfo&>(*this), static_cast<PLBmpInfo&>(other));
    // The raw pointers travel with their blocks: swapping owners moves no elements, so each
    // address stays valid.
    swap(m_pLineArray, other.m_pLineArray);
    swap(m_pClrTab, other.m_pClrTab);
    swap(m_Pixels, other.m_Pixels);
    swap(m_PixelBytes, other.m_PixelBytes);
    swap(m_PaletteBlock, other.m_PaletteBlock);
    swap(m_RowTable, other.m_RowTable);
}

void PLAnyBmp::AllocateStorage(int width, int height, const PLPixelFormat& format) {
    ReleaseStorage();
    const size_t bytes =
        PLCheckedPixelBlockBytes(width, height, RowBytesFor(width, format.BitsPerPixel()));
    try {
        m_Pixels = PLAllocatePixelBlock(bytes);
        m_PixelBytes = bytes;
        const int bpp = format.BitsPerPixel();
        if (bpp > 0 && bpp <= 8) {
            m_PaletteBlock = std::make_unique<PLPixel32[]>(size_t{1} << bpp);
            m_pClrTab = m_PaletteBlock.get();
        }
        ResetInfo(width, height, format);
    } catch (...) {
        // A palette failure can come after the pixels were allocated; releasing here leaves no
        // half-built bitmap.
        ReleaseStorage();
        throw;
    }
}

void PLAnyBmp::BuildRowTable() {
    const size_t rowBytes = static_cast<size_t>(RowBytes());
    m_RowTable.assign(static_cast<size_t>(m_Height), nullptr);
    // Rows are unpadded: 5 pixels of 24 bits take 15 bytes, so row 2 starts at byte 30.
    for (int y = 0; y < m_Height; ++y) m_RowTable[y] = m_Pixels.get() + y * rowBytes;
    m_pLineArray = m_RowTable.data();
}

void PLAnyBmp::ReleaseStorage() {
    m_Pixels.reset();
    m_PixelBytes = 0;
    m_PaletteBlock.reset();
    m_RowTable = {};
    ClearInfo();
}
