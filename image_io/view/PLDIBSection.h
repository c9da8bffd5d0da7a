#pragma once

#include <cstddef>
#include <memory>

#include "PLPixelBlock.h"
#include "PLWinBmp.h"

// A device-independent bitmap whose header and pixels live in two blocks: the header block holds
// the 40-byte header and, for 8 bits per pixel or fewer, a colour table of 2^bpp entries; the
// pixel block holds the rows, bottom row first, each padded to a multiple of 4 bytes. Keeping the
// pixels apart lets a view (a painter's image) wrap them without the header in front.
// Allocation failures and absurd sizes throw PLTextException code 10 and leave no storage.
class PLDIBSection : public PLWinBmp {
public:
    // A 16 x 16 "I8" bitmap with a grey palette.
    PLDIBSection();
    // A copy of source in its own format.
    explicit PLDIBSection(const PLBmpBase& source);
    PLDIBSection(const PLDIBSection& source);
    ~PLDIBSection() override;

    size_t MemoryUsed() const override;

    // Colour-table entries in the header block: 2^bpp up to 8 bits per pixel, else none.
    static int ColorTableEntries(int bitsPerPixel);

protected:
    void AllocateStorage(int width, int height, const PLPixelFormat& format) override;
    void ReleaseStorage() override;

private:
    std::unique_ptr<uint8_t[]> m_HeaderBlock;
    size_t m_HeaderBytes = 0;
    PLPixelBlock m_PixelBlock;
    size_t m_PixelBytes = 0;
};
