#pragma once

#include <memory>
#include <new>
#include <vector>

#include "PLBitmapInfoHeader.h"
#include "PLBitmapLimits.h"
#include "PLBmp.h"
#include "PLPixelBlock.h"

// A bitmap laid out as a device-independent bitmap: one block holding the 40-byte header, a
// colour table (2^bpp entries up to 15 bits per pixel) and the rows, bottom row first, each
// padded to a multiple of 4 bytes. Allocation failures and absurd sizes throw PLTextException
// code 10 "Out of memory creating bitmap." and leave the bitmap without storage.
class PLWinBmp : public PLBmp {
public:
    // A 16 x 16 "I8" bitmap with a grey palette.
    PLWinBmp();
    // A copy of source in its own format. Reads no more of each source row than the source
    // holds and zero-fills the rest of the padded row.
    explicit PLWinBmp(const PLBmpBase& source);
    PLWinBmp(const PLWinBmp& source);
    ~PLWinBmp() override;

    size_t MemoryUsed() const override;
    int RowBytes() const override;

    static uint64_t RowBytesFor(int width, int bitsPerPixel);
    // Colour-table entries a DIB of this depth carries: 2^bpp up to 15 bits per pixel.
    static int ColorTableEntries(int bitsPerPixel);

    const PLBitmapInfoHeader* GetBMI() const { return m_pBMI; }
    uint8_t* GetBits() const { return m_pBits; }

protected:
    struct NoStorage {};
    // For derived variants that allocate their own storage in their constructors.
    explicit PLWinBmp(NoStorage) {}

    void AllocateStorage(int width, int height, const PLPixelFormat& format) override;
    void BuildRowTable() override;
    void ReleaseStorage() override;

    // Writes the header fields for the current size and format.
    void FillHeader();
    // Padding bytes are never pixels, but they reach files and screens with the rows: keep
    // them defined.
    void ClearRowPadding();
    // Copies the rows, palette and resolution of source; storage must already match its size.
    void CopyRowsFrom(const PLBmpBase& source);
    // The frame of every AllocateStorage: place allocates the blocks and points m_pBMI,
    // m_pClrTab and m_pBits into them, then the bitmap is set up for the new size and format.
    // Whatever fails leaves no storage; running out of memory becomes code 10.
    template <typename Place>
    void SetUpStorage(int width, int height, const PLPixelFormat& format, Place&& place) {
        try {
            place();
            ResetInfo(width, height, format);
            FillHeader();
            ClearRowPadding();
        } catch (const std::bad_alloc&) {
            ReleaseStorage();
            PLThrowOutOfMemory();
        } catch (...) {
            ReleaseStorage();
            throw;
        }
    }

    PLBitmapInfoHeader* m_pBMI = nullptr;
    uint8_t* m_pBits = nullptr;
    std::vector<uint8_t*> m_RowTable;

private:
    PLPixelBlock m_Block;
    size_t m_BlockBytes = 0;
};
