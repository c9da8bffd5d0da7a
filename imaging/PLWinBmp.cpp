/*
 * Keeps header, colour table and pixels of a bitmap in a single block. AllocateStorage drops the
 * old block, works out the sizes and has SetUpStorage place the new pointers and initialise what
 * they point to. The row table hides the bottom-up layout by mapping row 0 to the last row in
 * memory. Copying allocates first and then moves the rows, since CopyRowsFrom relies on the size
 * already set.
 */
#include "PLWinBmp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "PLBitmapLimits.h"

PLWinBmp::PLWinBmp() { AllocateStorage(16, 16, PLPixelFormat::I8); }

PLWinBmp::PLWinBmp(const PLBmpBase& source) {
    AllocateStorage(source.Width(), source.Height(), source.Format());
    CopyRowsFrom(source);
}

// Goes through the general copy, so that the new bitmap gets its own block and pointers.
PLWinBmp::PLWinBmp(const PLWinBmp& source) : PLWinBmp(static_cast<const PLBmpBase&>(source)) {}

PLWinBmp::~PLWinBmp() = default;

uint64_t PLWinBmp::RowBytesFor(int width, int bitsPerPixel) {
    // Rounds up to a multiple of 4, so 15 bytes become 16.
    return (PLUnpaddedRowBytes(width, bitsPerPixel) + 3) & ~uint64_t{3};
}

int PLWinBmp::ColorTableEntries(int bitsPerPixel) {
    return bitsPerPixel > 0 && bitsPerPixel <= 15 ? 1 << bitsPerPixel : 0;
}

int PLWinBmp::RowBytes() const { return static_cast<int>(RowBytesFor(m_Width, BitsPerPixel())); }

size_t PLWinBmp::MemoryUsed() const {
    return sizeof(*this) + m_BlockBytes + m_RowTable.capacity() * sizeof(uint8_t*);
}

void PLWinBmp::AllocateStorage(int width, int height, const PLPixelFormat& format) {
    ReleaseStorage();
    const int bpp = format.BitsPerPixel();
    // The old storage is already gone here, so a throw for the size leaves the bitmap empty.
    const size_t pixelBytes = PLCheckedPixelBlockBytes(width, height, RowBytesFor(width, bpp));
    const size_t tableBytes = static_cast<size_t>(ColorTableEntries(bpp)) * sizeof(PLPixel32);
    const size_t blockBytes = sizeof(PLBitmapInfoHeader) + tableBytes + pixelBytes;
    SetUpStorage(width, height, format, [&] {
        m_Block = PLAllocatePixelBlock(blockBytes);
        m_BlockBytes = blockBytes;
        m_pBMI = new (m_Block.get()) PLBitmapInfoHeader;
        auto* table = reinterpret_cast<PLPixel32*>(m_Block.get() + sizeof(PLBitmapInfoHeader));
        // Depths from 9 to 15 bits reserve table space in the block but leave this pointer null.
        // At 4 bits the table takes 16 * 4 = 64 bytes after the header.
        m_pClrTab = bpp <= 8 && tableBytes > 0 ? table : nullptr;
        m_pBits = m_Block.get() + sizeof(PLBitmapInfoHeader) + tableBytes;
    });
}

void PLWinBmp::ClearRowPadding() {
    const size_t used = PLUnpaddedRowBytes(m_Width, BitsPerPixel());
    const size_t padding = static_cast<size_t>(RowBytes()) - used;
    if (padding == 0) return;
    // Needs the row table in place, as it reaches the rows through m_pLineArray.
    for (int y = 0; y < m_Height; ++y) std::memset(m_pLineArray[y] + used, 0, padding);
}

void PLWinBmp::FillHeader() {
    *m_pBMI = PLBitmapInfoHeader{};
    m_pBMI->width = m_Width;
    m_pBMI->height = m_Height;
    m_pBMI->bitCount = static_cast<uint16_t>(BitsPerPixel());
}

void PLWinBmp::BuildRowTable() {
    const size_t rowBytes = static_cast<size_t>(RowBytes());
    m_RowTable.assign(static_cast<size_t>(m_Height), nullptr);
    for (int y = 0; y < m_Height; ++y) {
        // With three rows, row 0 lies at offset 2 * rowBytes and row 2 at offset 0.
        m_RowTable[y] = m_pBits + static_cast<size_t>(m_Height - 1 - y) * rowBytes;
    }
    m_pLineArray = m_RowTable.data();
}

void PLWinBmp::ReleaseStorage() {
    m_Block.reset();
    m_BlockBytes = 0;
    m_pBMI = nullptr;
    m_pBits = nullptr;
    m_RowTable = {};
    ClearInfo();
}

void PLWinBmp::CopyRowsFrom(const PLBmpBase& source) {
    const size_t rowBytes = static_cast<size_t>(RowBytes());
    // A DIB source's padding is not copied: it may be a plain bitmap with unpadded rows.
    const size_t sourceBytes = std::min<size_t>(
        rowBytes, PLUnpaddedRowBytes(source.Width(), source.BitsPerPixel()));
    for (int y = 0; y < m_Height; ++y) {
        std::memcpy(m_pLineArray[y], source.Rows()[y], sourceBytes);
        // Covers the padding, which would otherwise hold whatever the fresh memory contained.
        std::memset(m_pLineArray[y] + sourceBytes, 0, rowBytes - sourceBytes);
    }
    if (BitsPerPixel() <= 8) AssignPalette(source.Palette());
    m_Resolution = source.Resolution();
}
