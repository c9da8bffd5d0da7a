/*
 * Both constructors tell the base to skip storage and then call AllocateStorage themselves, since
 * a virtual call made during base construction could not reach this class. AllocateStorage sizes
 * both blocks and leaves their creation to the callback it hands to SetUpStorage. The raw pointers
 * set there point into the blocks owned here, so they are valid only until ReleaseStorage.
 */
#include "PLDIBSection.h"

#include <new>

#include "PLBitmapLimits.h"

PLDIBSection::PLDIBSection() : PLWinBmp(NoStorage{}) {
    AllocateStorage(16, 16, PLPixelFormat::I8);
}

PLDIBSection::PLDIBSection(const PLBmpBase& source) : PLWinBmp(NoStorage{}) {
    AllocateStorage(source.Width(), source.Height(), source.Format());
    CopyRowsFrom(source);
}

// Without the cast this constructor would delegate to itself.
PLDIBSection::PLDIBSection(const PLDIBSection& source)
    : PLDIBSection(static_cast<const PLBmpBase&>(source)) {}

PLDIBSection::~PLDIBSection() = default;

int PLDIBSection::ColorTableEntries(int bitsPerPixel) {
    return bitsPerPixel > 0 && bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
}

size_t PLDIBSection::MemoryUsed() const {
    return sizeof(*this) + m_HeaderBytes + m_PixelBytes + m_RowTable.capacity() * sizeof(uint8_t*);
}

void PLDIBSection::AllocateStorage(int width, int height, const PLPixelFormat& format) {
    ReleaseStorage();
    const int bpp = format.BitsPerPixel();
    const size_t pixelBytes = PLCheckedPixelBlockBytes(width, height, RowBytesFor(width, bpp));
    // At 8 bits the table takes 256 * 4 = 1024 bytes, giving a header block of 1064; at 24 bits it
    // is 40.
    const size_t tableBytes = static_cast<size_t>(ColorTableEntries(bpp)) * sizeof(PLPixel32);
    const size_t headerBytes = sizeof(PLBitmapInfoHeader) + tableBytes;
    SetUpStorage(width, height, format, [&] {
        m_HeaderBlock.reset(new uint8_t[headerBytes]);
        m_HeaderBytes = headerBytes;
        m_PixelBlock = PLAllocatePixelBlock(pixelBytes);
        m_PixelBytes = pixelBytes;
        m_pBMI = new (m_HeaderBlock.get()) PLBitmapInfoHeader;
        m_pClrTab =
            tableBytes > 0
                ? reinterpret_cast<PLPixel32*>(m_HeaderBlock.get() + sizeof(PLBitmapInfoHeader))
                : nullptr;
        m_pBits = m_PixelBlock.get();
    });
}

void PLDIBSection::ReleaseStorage() {
    PLWinBmp::ReleaseStorage();
    m_PixelBlock.reset();
    m_PixelBytes = 0;
    m_HeaderBlock.reset();
    m_HeaderBytes = 0;
}
