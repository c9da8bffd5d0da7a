/*
 * Turns a device-independent bitmap held in memory into an opaque cairo image by putting a bitmap
 * file header in front of it and running the ordinary bitmap file decoder over the result.
 * DibPixels judges the header and the size without allocating pixels, so a caller can charge for
 * the work first; DecodeDib repeats that check itself before it builds the file.
 * PackedDibInfoBytes finds where the pixel bits start when header and bits lie in one block. The
 * three share one header parser and keep no state between calls, so they can be called in any
 * order.
 */
#include "DibImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PLAnyBmp.h"
#include "PLBitmapLimits.h"
#include "PLBmpDecoder.h"
#include "PLByteOrder.h"
#include "PLDataSource.h"
#include "PLTextException.h"

namespace metafile {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitFields = 3;
constexpr uint32_t kBiAlphaBitFields = 6;

struct DibHeader {
    uint32_t headerBytes = 0;
    int64_t width = 0;
    int64_t height = 0;
    int bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
};

// Accepts the 12-byte core header and headers of 16 to 4096 bytes that fit in size; lengths of 13
// to 15 are refused because the bit count ends at byte 16. Fields beyond the end of a short header
// keep their defaults, so a 16-byte header means uncompressed with no colour count.
bool ReadDibHeader(const uint8_t* p, size_t size, DibHeader& h) {
    if (size < 4) return false;
    h.headerBytes = PLReadLE32(p);
    if (h.headerBytes < kCoreHeaderBytes || h.headerBytes > size || h.headerBytes > 4096) {
        return false;
    }
    if (h.headerBytes == kCoreHeaderBytes) {
        // The core header's sizes are unsigned 16-bit numbers, so such a bitmap cannot have a
        // negative height and counts as bottom-up.
        h.width = PLReadLE16(p + 4);
        h.height = PLReadLE16(p + 6);
        h.bitCount = PLReadLE16(p + 10);
        return true;
    }
    if (h.headerBytes < 16) return false;
    h.width = static_cast<int32_t>(PLReadLE32(p + 4));
    h.height = static_cast<int32_t>(PLReadLE32(p + 8));
    h.bitCount = PLReadLE16(p + 14);
    if (h.headerBytes >= 20) h.compression = PLReadLE32(p + 16);
    if (h.headerBytes >= 36) h.colorsUsed = PLReadLE32(p + 32);
    return true;
}

uint32_t Opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// The decoded pixels as a cairo RGB24 image (native-endian 0x00RRGGBB words).
CairoSurface ToSurface(const PLAnyBmp& bmp) {
    CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, bmp.Width(), bmp.Height()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Cairo wants a flush before its pixels are written directly and a mark_dirty afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(surface.get());
    uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::string& format = bmp.Format().GetName();
    const PLPixel32* palette = bmp.Palette();
    for (int y = 0; y < bmp.Height(); ++y) {
        const uint8_t* src = bmp.Rows()[y];
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        if (format == "I8") {
            for (int x = 0; x < bmp.Width(); ++x) {
                const PLPixel32& c = palette[src[x]];
                dst[x] = Opaque(c.r, c.g, c.b);
            }
        } else {
            const int bytes = bmp.BitsPerPixel() / 8;  // 3 or 4: B, G, R first
            for (int x = 0; x < bmp.Width(); ++x, src += bytes)
                dst[x] = Opaque(src[2], src[1], src[0]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

int64_t DibPixels(const uint8_t* info, size_t infoBytes, size_t bitsBytes, bool* compressed) {
    DibHeader h;
    if (!ReadDibHeader(info, infoBytes, h)) return 0;
    // The height was widened to 64 bits, so negating even the lowest 32-bit value, -2147483648,
    // cannot overflow.
    const int64_t height = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || height <= 0 || h.width > kMaxDibSide || height > kMaxDibSide ||
        h.width * height > kMaxDibPixels) {
        return 0;
    }
    const int64_t pixels = h.width * height;
    const bool runLength = h.compression == kBiRle8 || h.compression == kBiRle4;
    const bool plain = h.compression == kBiRgb || h.compression == kBiBitFields ||
                       h.compression == kBiAlphaBitFields;
    if (!runLength && !plain) return 0;  // the bitmap reader takes no other coding
    if (compressed) *compressed = runLength;
    if (!runLength) {
        // Uncompressed rows must all be there before anything is allocated for them.
        const uint64_t stride = (PLUnpaddedRowBytes(h.width, h.bitCount) + 3) & ~uint64_t{3};
        if (stride == 0 || stride * static_cast<uint64_t>(height - 1) > bitsBytes) return 0;
    } else if (pixels > std::max(kMinCompressedDibPixels,
                                 static_cast<int64_t>(bitsBytes) * kMaxPixelsPerCompressedByte)) {
        // For example, 1000 bytes of run-length bits allow max(65536, 1000 x 128) = 128000 pixels,
        // while 100 bytes still get the floor of 65536.
        return 0;
    }
    return pixels;
}

size_t PackedDibInfoBytes(const uint8_t* dib, size_t size) {
    DibHeader h;
    if (!ReadDibHeader(dib, size, h)) return 0;
    const size_t entryBytes = h.headerBytes == kCoreHeaderBytes ? 3 : 4;
    uint64_t bytes = h.headerBytes;
    // Masks take room of their own after a 40-byte header: three words of 4 bytes, or four when
    // alpha has one.
    if (h.headerBytes == 40 && h.compression == kBiBitFields) bytes += 12;
    if (h.headerBytes == 40 && h.compression == kBiAlphaBitFields) bytes += 16;
    uint64_t entries = h.colorsUsed;
    // A colour count of 0 means a full table at up to 8 bits: a 4-bit bitmap with a 40-byte header
    // gives 40 + 16 x 4 = 104 bytes. The 64-bit sum keeps a huge count from wrapping before it is
    // compared with size.
    if (entries == 0 && h.bitCount >= 1 && h.bitCount <= 8) entries = uint64_t{1} << h.bitCount;
    bytes += entries * entryBytes;
    return bytes <= size ? static_cast<size_t>(bytes) : 0;
}

DibImage DecodeDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes) {
    DibImage image;
    DibHeader h;
    if (DibPixels(info, infoBytes, bitsBytes) == 0 || !ReadDibHeader(info, infoBytes, h)) {
        return image;
    }
    const int64_t height = h.height < 0 ? -h.height : h.height;

    // The bitmap reader takes a whole file: give it a file header in front of the record's bytes.
    const uint64_t total = kFileHeaderBytes + uint64_t{infoBytes} + bitsBytes;
    // The file header holds the total size and the pixel offset in 32 bits each.
    if (total > UINT32_MAX) return image;
    std::vector<uint8_t> file(static_cast<size_t>(total));
    file[0] = 'B';
    file[1] = 'M';
    // The bits are placed straight after infoBytes, so the caller's infoBytes decides where the
    // decoder starts reading pixels.
    const uint32_t pixelOffset = static_cast<uint32_t>(kFileHeaderBytes + infoBytes);
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = static_cast<uint8_t>(total >> (8 * i));
        file[10 + i] = static_cast<uint8_t>(pixelOffset >> (8 * i));
    }
    std::memcpy(file.data() + kFileHeaderBytes, info, infoBytes);
    if (bitsBytes) std::memcpy(file.data() + pixelOffset, bits, bitsBytes);

    PLBmpDecoder decoder;
    try {
        PLDataSource source(file.data(), file.size());
        const PLBmpInfo bmpInfo = decoder.ReadHeader(source);
        PLAnyBmp bmp;
        bmp.AllocateLike(bmpInfo);
        decoder.GetImage(bmp);
        decoder.Close();
        image.surface = ToSurface(bmp);
    } catch (const PLTextException&) {
        // Errors from the decoder end here as an image with a null surface, which callers test
        // for.
        decoder.Close();
        return image;
    }
    if (!image.surface) return image;
    image.width = static_cast<int>(h.width);
    image.height = static_cast<int>(height);
    image.bottomUp = h.height > 0;
    return image;
}

}  // namespace metafile
