/*
 * Decodes a bitmap file held in memory in two passes: ReadHeader checks the headers and works out
 * the layout, palette and start of the pixels, then GetImage fills a bitmap from them. The members
 * set by the first pass are the only link between the two, so GetImage needs a successful
 * ReadHeader, no Close in between, and a bitmap of the size and format that ReadHeader returned.
 * Nothing is copied from the source apart from the palette and masks, so its buffer must stay in
 * place until the pixels are read. Run-length data is walked in both passes, first without a
 * bitmap to prove it complete.
 */
#include "PLBmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kArrayHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;  // OS/2 1.x
constexpr uint32_t kInfoHeaderBytes = 40;  // Windows 3.x

// Compression codes as the header stores them. ReadHeader refuses values not listed here.
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6 };

// Both helpers are noreturn, so the checks in ReadHeader can call them without a return or break.
// Malformed reports contents that break the format, Unsupported a recognised variant that is not
// decoded.
[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, std::string("Bitmap decoder: ") + what);
}
[[noreturn]] void Unsupported(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, std::string("Bitmap decoder: ") + what);
}

// Compares exactly two bytes, so the caller must have checked that both lie within the file.
bool Is(const uint8_t* p, const char* signature) {
    return p[0] == signature[0] && p[1] == signature[1];
}

// A channel of a bit-field pixel scaled to 0..255, rounded.
uint8_t Channel(uint32_t value, int shift, uint32_t max) {
    // A mask of 0 has max 0; returning here avoids a division by zero and makes an absent channel
    // 0. Otherwise half of max is added to round: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and
    // 31 gives 255. The product is 64-bit because max can fill 32 bits.
    if (max == 0) return 0;
    const uint64_t v = (value >> shift) & max;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

}  // namespace

// Only forgets the borrowed buffer; the data source keeps ownership of it.
void PLBmpDecoder::Close() noexcept {
    m_pFile = nullptr;
    m_FileSize = 0;
}

PLBmpInfo PLBmpDecoder::ReadHeader(PLDataSource& source) {
    m_pFile = source.GetBufferPtr();
    m_FileSize = source.GetRemaining();
    const uint8_t* p = m_pFile;
    const size_t n = m_FileSize;
    // Takes the offset just past the last byte wanted, counted from the start of the file.
    const auto need = [&](size_t end) {
        if (end > n) raiseEndOfFile();
    };

    need(2);
    size_t fileHeader = 0;
    if (Is(p, "BA")) {
        // An OS/2 bitmap array: the first element's file header follows the array header.
        fileHeader = kArrayHeaderBytes;
        need(fileHeader + 2);
    }
    const uint8_t* sig = p + fileHeader;
    if (Is(sig, "IC") || Is(sig, "CI") || Is(sig, "CP") || Is(sig, "PT")) {
        Unsupported("OS/2 icons and pointers are not supported.");
    }
    if (!Is(sig, "BM")) raiseError(PL_ERR_WRONG_SIGNATURE, "Bitmap decoder: This isn't a bitmap.");

    // The 4 extra bytes cover the info header's own length field, which has to be read before the
    // rest of that header can be bounds-checked.
    need(fileHeader + kFileHeaderBytes + 4);
    // This offset counts from the start of the file, even when the file header itself sits behind
    // an array header.
    const uint32_t pixelOffset = PLReadLE32(p + fileHeader + 10);
    const size_t info = fileHeader + kFileHeaderBytes;
    const uint32_t headerBytes = PLReadLE32(p + info);
    // Apart from the 12-byte form, a header needs at least 16 bytes, because the bit count is read
    // from bytes 14 and 15 without a further check. Sizes 13 to 15 are therefore refused.
    if (headerBytes < kCoreHeaderBytes || (headerBytes > kCoreHeaderBytes && headerBytes < 16) ||
        headerBytes > 4096) {
        Malformed("unknown header size.");
    }
    need(info + headerBytes);
    const uint8_t* h = p + info;

    int64_t width;
    int64_t height;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    int32_t xPerMetre = 0;
    int32_t yPerMetre = 0;
    size_t paletteEntryBytes = 4;
    size_t paletteStart = info + headerBytes;
    bool windowsHeader = false;
    // The 12-byte header has unsigned 16-bit sizes, so such an image is never top-down, and its
    // palette entries have 3 bytes instead of 4.
    if (headerBytes == kCoreHeaderBytes) {
        width = PLReadLE16(h + 4);
        height = PLReadLE16(h + 6);
        m_BitCount = PLReadLE16(h + 10);
        paletteEntryBytes = 3;
    } else {
        width = static_cast<int32_t>(PLReadLE32(h + 4));
        height = static_cast<int32_t>(PLReadLE32(h + 8));
        m_BitCount = PLReadLE16(h + 14);
        // A shorter header simply ends before some fields. Those keep their zero defaults, meaning
        // no compression, unknown resolution and a full-size palette.
        if (headerBytes >= 20) compression = PLReadLE32(h + 16);
        if (headerBytes >= 28) xPerMetre = static_cast<int32_t>(PLReadLE32(h + 24));
        if (headerBytes >= 32) yPerMetre = static_cast<int32_t>(PLReadLE32(h + 28));
        if (headerBytes >= 36) colorsUsed = PLReadLE32(h + 32);
        // 40, 52, 56, 108 and 124 are the Windows headers; other sizes up to 64 are OS/2 2.x,
        // whose compression 3 is Huffman 1D and 4 is RLE24 rather than bit fields and JPEG.
        windowsHeader = headerBytes == 40 || headerBytes == 52 || headerBytes == 56 ||
                        headerBytes == 108 || headerBytes == 124;
        if (!windowsHeader && headerBytes > 64) Malformed("unknown header size.");
    }

    switch (compression) {
    case kBiRgb:
        m_Compression = Compression::None;
        break;
    case kBiRle8:
        if (m_BitCount != 8) Malformed("RLE8 needs 8 bits per pixel.");
        m_Compression = Compression::Rle8;
        break;
    case kBiRle4:
        if (m_BitCount != 4) Malformed("RLE4 needs 4 bits per pixel.");
        m_Compression = Compression::Rle4;
        break;
    case kBiBitFields:
    case kBiAlphaBitFields: {
        if (!windowsHeader) Unsupported("OS/2 Huffman compression is not supported.");
        if (m_BitCount != 16 && m_BitCount != 32) Malformed("bit fields need 16 or 32 bits.");
        m_Compression = Compression::BitFields;
        const size_t maskCount = compression == kBiAlphaBitFields ? 4 : 3;
        size_t masks = info + 40;
        // With the file header at offset 0, the masks start at 14 + 40 = 54 and three of them move
        // the palette start to 66. Longer headers hold the masks inside themselves, so the palette
        // start stays put.
        if (headerBytes == kInfoHeaderBytes) {
            // The masks follow a 40-byte header, ahead of any colour table.
            need(masks + maskCount * 4);
            paletteStart = masks + maskCount * 4;
        }
        const bool hasAlpha = maskCount == 4 || headerBytes >= 56;
        SetMasks(PLReadLE32(p + masks), PLReadLE32(p + masks + 4), PLReadLE32(p + masks + 8),
                 hasAlpha ? PLReadLE32(p + masks + 12) : 0);
        break;
    }
    default:
        Unsupported("this compression is not supported.");
    }

    switch (m_BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
        m_Format = PLPixelFormat::I8;
        break;
    case 16:
        // Plain 16-bit pixels get the 5-5-5 masks, so ReadUncompressed handles them just like bit
        // fields. Setting them here also replaces masks left by an earlier file before the alpha
        // mask picks the format.
        if (m_Compression == Compression::None) SetMasks(0x7C00, 0x03E0, 0x001F, 0);
        m_Format = m_Masks[3].mask ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
        break;
    case 24:
        m_Format = PLPixelFormat::R8G8B8;
        break;
    case 32:
        if (m_Compression == Compression::None) SetMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
        m_Format = m_Masks[3].mask ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::X8R8G8B8;
        break;
    default:
        Malformed("unsupported bit depth.");
    }

    // The smallest 32-bit height is refused because its negation does not fit an int.
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) {
        Malformed("invalid image size.");
    }
    // A negative height marks rows stored from the top: -480 becomes a height of 480 with
    // m_TopDown set.
    m_TopDown = height < 0;
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(m_TopDown ? -height : height);

    if (m_BitCount <= 8) {
        const size_t maxEntries = size_t{1} << m_BitCount;
        const size_t entries = colorsUsed == 0 || colorsUsed > maxEntries ? maxEntries : colorsUsed;
        ReadPalette(paletteStart, entries, paletteEntryBytes);
    }

    // The pixels start where the file header says; a zero offset means right after the palette.
    if (pixelOffset != 0) {
        m_PixelStart = pixelOffset;
    } else {
        const size_t paletteEntries = m_BitCount <= 8 ? (colorsUsed ? colorsUsed : 1u << m_BitCount) : 0;
        m_PixelStart = paletteStart + paletteEntries * paletteEntryBytes;
    }
    // Later code subtracts m_PixelStart from the file size; this check keeps that unsigned
    // difference from wrapping.
    if (m_PixelStart > n) raiseEndOfFile();

    // Refuse data the file cannot hold before the bitmap is allocated: uncompressed rows must
    // all be there (the last one may lack its padding); run-length data must reach its end.
    CheckBitmapSize(m_Width, m_Height, m_Format);
    if (m_Compression == Compression::Rle8 || m_Compression == Compression::Rle4) {
        // The dry run needs the size, compression and pixel start set above, and raises the same
        // end-of-file errors as the filling run.
        WalkRle(nullptr);
    } else {
        const uint64_t packedBytes = PLUnpaddedRowBytes(m_Width, m_BitCount);
        const uint64_t stride = (packedBytes + 3) & ~uint64_t{3};
        // Rows are padded to 4 bytes, except that the last may stop early. With 15 packed bytes
        // and 3 rows, the stride is 16 and 2 * 16 + 15 = 47 bytes must remain.
        if ((uint64_t(m_Height) - 1) * stride + packedBytes > n - m_PixelStart) raiseEndOfFile();
    }

    // Header values are pixels per metre: 2835 * 0.0254 is about 72.01, giving 72 dpi. Zero or
    // negative values give 0.
    const PLPoint resolution{PLDotsPerInch(xPerMetre, kMetresPerInch),
                             PLDotsPerInch(yPerMetre, kMetresPerInch)};
    return PLBmpInfo({m_Width, m_Height}, resolution, m_Format);
}

void PLBmpDecoder::ReadPalette(size_t start, size_t entries, size_t entryBytes) {
    // Entries beyond the file's colour table stay opaque black, so a pixel index past its end
    // still has a defined colour and nothing remains from an earlier file.
    m_Palette.fill(PLPixel32(0, 0, 0, 255));
    // The start is tested first so that the subtraction cannot wrap.
    if (start > m_FileSize || entries * entryBytes > m_FileSize - start) raiseEndOfFile();
    const uint8_t* entry = m_pFile + start;
    for (size_t i = 0; i < entries; ++i, entry += entryBytes) {
        // Entries are stored blue, green, red. A fourth byte, if present, is ignored and alpha is
        // set to 255.
        m_Palette[i] = PLPixel32(entry[2], entry[1], entry[0], 255);
    }
}

// Splits each mask into a shift and the largest value left after it: 0x03E0 gives shift 5 and max
// 31. A zero mask keeps shift 0, as counting its trailing zeros would give 32, an invalid shift
// for 32 bits.
void PLBmpDecoder::SetMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    const uint32_t values[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) {
        Mask& m = m_Masks[i];
        m.mask = values[i];
        m.shift = values[i] ? std::countr_zero(values[i]) : 0;
        m.max = values[i] >> m.shift;
    }
}

void PLBmpDecoder::GetImage(PLBmp& bmp) {
    if (m_BitCount <= 8) bmp.AssignPalette(m_Palette.data());
    if (m_Compression == Compression::Rle8 || m_Compression == Compression::Rle4) {
        WalkRle(&bmp);
    } else {
        ReadUncompressed(bmp);
    }
}

uint8_t* PLBmpDecoder::RowForFileLine(PLBmp& bmp, int64_t line) const {
    return bmp.Rows()[m_TopDown ? line : m_Height - 1 - line];
}

void PLBmpDecoder::ReadUncompressed(PLBmp& bmp) const {
    const uint64_t packedBytes = PLUnpaddedRowBytes(m_Width, m_BitCount);
    const uint64_t stride = (packedBytes + 3) & ~uint64_t{3};
    const size_t available = m_FileSize - m_PixelStart;
    const uint8_t* pixels = m_pFile + m_PixelStart;
    const int w = m_Width;

    for (int64_t line = 0; line < m_Height; ++line) {
        // The last line may lack its padding; every line must hold its pixels.
        if (line * stride + packedBytes > available) raiseEndOfFile();
        const uint8_t* src = pixels + line * stride;
        uint8_t* dst = RowForFileLine(bmp, line);
        switch (m_BitCount) {
        case 1:
        case 2:
        case 4: {
            const int bits = m_BitCount;
            const int perByte = 8 / bits;
            const uint8_t valueMask = static_cast<uint8_t>((1 << bits) - 1);
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bits. At 2 bits per pixel, x = 5 is the
                // second pixel of byte 1, so the shift is 8 - 2 * 2 = 4.
                const int shift = 8 - bits * (x % perByte + 1);
                dst[x] = static_cast<uint8_t>((src[x / perByte] >> shift) & valueMask);
            }
            break;
        }
        case 8:
        case 24:
            // The file already has the bitmap's layout here: one index per byte, or blue, green,
            // red.
            std::memcpy(dst, src, packedBytes);
            break;
        case 16:
        case 32: {
            const int bytes = m_BitCount / 8;
            const bool alpha = m_Format == PLPixelFormat::A8R8G8B8;
            const int outBytes = m_Format.BitsPerPixel() / 8;
            const Mask& r = m_Masks[0];
            const Mask& g = m_Masks[1];
            const Mask& b = m_Masks[2];
            const Mask& a = m_Masks[3];
            for (int x = 0; x < w; ++x, src += bytes, dst += outBytes) {
                const uint32_t v = bytes == 2 ? PLReadLE16(src) : PLReadLE32(src);
                dst[0] = Channel(v, b.shift, b.max);
                dst[1] = Channel(v, g.shift, g.max);
                dst[2] = Channel(v, r.shift, r.max);
                // A 3-byte output pixel has no fourth byte to write; without an alpha mask a
                // 4-byte one is made opaque.
                if (outBytes == 4) dst[3] = alpha ? Channel(v, a.shift, a.max) : 255;
            }
            break;
        }
        }
    }
}

void PLBmpDecoder::WalkRle(PLBmp* bmp) const {
    if (bmp) {
        // Pixels that the runs skip stay at index 0.
        for (int y = 0; y < m_Height; ++y) std::memset(bmp->Rows()[y], 0, m_Width);
    }

    const bool rle4 = m_Compression == Compression::Rle4;
    const uint8_t* p = m_pFile + m_PixelStart;
    const uint8_t* const end = m_pFile + m_FileSize;
    int64_t x = 0;
    int64_t line = 0;
    // Pixels up to the row's end: the rest of a run is dropped.
    const auto fits = [&](int count) {
        // The result is negative once a delta has moved x past the row's end. The copy loops then
        // do nothing, and the max with 0 keeps x from moving back.
        return static_cast<int>(std::min<int64_t>(count, m_Width - x));
    };

    // Each pass consumes at least two bytes or raises an error, so the walk ends even on
    // endless-looking data. A file may finish with an end-of-bitmap code or by running past the
    // last line.
    while (line < m_Height) {
        if (end - p < 2) raiseEndOfFile();
        const uint8_t count = p[0];
        const uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            // An encoded run: RLE4 alternates the high and the low nibble.
            const int n = fits(count);
            if (bmp) {
                uint8_t* row = RowForFileLine(*bmp, line);
                for (int i = 0; i < n; ++i) {
                    // The nibble order restarts with each run, whatever x is: count 5 with value
                    // 0x12 writes 1, 2, 1, 2, 1.
                    row[x + i] =
                        rle4 ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value;
                }
            }
            x += std::max(n, 0);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++line;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // delta: move right and up
            if (end - p < 2) raiseEndOfFile();
            x += p[0];
            line += p[1];
            p += 2;
            break;
        default: {  // an absolute run of `value` pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes, padded to 4. Only the 3 that hold pixels are
            // required.
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t{1};
            if (static_cast<size_t>(end - p) < bytes) raiseEndOfFile();
            const int n = fits(value);
            if (bmp) {
                uint8_t* row = RowForFileLine(*bmp, line);
                for (int i = 0; i < n; ++i) {
                    row[x + i] =
                        rle4 ? static_cast<uint8_t>(i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0F)
                             : p[i];
                }
            }
            x += std::max(n, 0);
            // Advances by the whole stored run even if its pixels were clipped, so the next code
            // is read from the right place. The min stops at the file's end when the padding byte
            // is absent.
            p += std::min(padded, static_cast<size_t>(end - p));
            break;
        }
        }
    }
}
