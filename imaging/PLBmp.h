#pragma once

#include <cstddef>
#include <cstdint>

#include "PLBmpBase.h"

// A bitmap that owns its storage. The operations here do not depend on where the pixels
// live; the storage classes implement the last five virtual operations.
class PLBmp : public PLBmpBase {
public:
    PLBmp() = default;
    ~PLBmp() override = default;

    // Sets size and format, resolution (0, 0), builds the row table and, for 8 bits per pixel
    // or fewer, fills a grey palette.
    void ResetInfo(int width, int height, const PLPixelFormat& format) override;
    virtual void AllocateLike(const PLBmpInfo& info);
    // Re-creates the bitmap; when pixels are given, copies width * bpp / 8 bytes of each row
    // from pixels + y * stride (stride 0: rows packed without padding).
    virtual void Allocate(int width, int height, const PLPixelFormat& format,
                          const uint8_t* pixels = nullptr, int stride = 0,
                          PLPoint resolution = {0, 0});
    // Bytes of pixels, palette, row table and header.
    virtual size_t MemoryUsed() const = 0;
    virtual int RowBytes() const = 0;

    // Makes this bitmap a copy of source in format (Unspecified keeps the source's format).
    // Conversions go into 32 bits only; source must not be this bitmap when converting.
    void CopyFrom(const PLBmpBase& source, const PLPixelFormat& format = PLPixelFormat::Unspecified);
    // Copies PaletteEntries() entries into the palette.
    void AssignPalette(const PLPixel32* entries);
    void SetResolution(PLPoint resolution) { m_Resolution = resolution; }

protected:
    // Allocates pixel and palette memory for the variant, then calls ResetInfo. On failure the
    // bitmap holds no storage.
    virtual void AllocateStorage(int width, int height, const PLPixelFormat& format) = 0;
    virtual void BuildRowTable() = 0;
    virtual void ReleaseStorage() = 0;

    // Forgets size and pointers after a storage class released its memory.
    void ClearInfo();

private:
    // A target that already has the size and format keeps its memory (as if re-allocated:
    // grey palette, resolution 0) instead of paying for fresh pages on every copy.
    bool ReuseStorageFor(int width, int height, const PLPixelFormat& format);
    void CopyPixels(const PLBmpBase& source);
};
