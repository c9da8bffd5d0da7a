/*
 * Turns a Targa picture held in memory into bitmap rows, in two calls that must come in order.
 * ReadHeader validates the header, loads the colour map, picks the pixel format and keeps the
 * geometry flags and a borrowed pointer to the pixels. GetImage then walks those bytes, plain or
 * in packets, and hands each pixel to PutPixel with its running index in file order. PutPixel
 * alone applies the origin flags, so the packet loop needs no notion of rows or direction.
 */
#include "PLTGADecoder.h"

#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

constexpr size_t kHeaderBytes = 18;

// Each run-length type is its plain type plus 8; ReadHeader relies on that distance.
enum : uint8_t {
    kNoImage = 0,
    kColourMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    kRleColourMapped = 9,
    kRleTrueColour = 10,
    kRleGrey = 11,
};

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}

// Repeats the top bits in the freed low ones so that the full range is reached: 31 gives 248 | 7 =
// 255, 16 gives 128 | 4 = 132, and 0 stays 0.
uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// A 15 or 16-bit Targa value (little-endian, x-R5-G5-B5) as opaque colour.
PLPixel32 From555(const uint8_t* p) {
    const unsigned v = PLReadLE16(p);
    return PLPixel32(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), 255);
}

}  // namespace

// The pixels belong to the source, so there is only a pointer to forget.
void PLTGADecoder::Close() noexcept {
    m_pPixels = nullptr;
    m_PixelBytes = 0;
}

PLBmpInfo PLTGADecoder::ReadHeader(PLDataSource& source) {
    const uint8_t* h = source.ReadNBytes(kHeaderBytes);
    const size_t idBytes = h[0];
    const uint8_t mapType = h[1];
    const uint8_t imageType = h[2];
    const size_t mapFirst = PLReadLE16(h + 3);
    const size_t mapLength = PLReadLE16(h + 5);
    const int mapEntryBits = h[7];
    m_Width = PLReadLE16(h + 12);
    m_Height = PLReadLE16(h + 14);
    m_Depth = h[16];
    const uint8_t descriptor = h[17];
    m_RightToLeft = (descriptor & 0x10) != 0;
    m_TopDown = (descriptor & 0x20) != 0;

    switch (imageType) {
    case kColourMapped:
    case kTrueColour:
    case kGrey:
    case kRleColourMapped:
    case kRleTrueColour:
    case kRleGrey:
        break;
    case kNoImage:
        Malformed("The TGA file holds no image.");
    default:
        Malformed("Unknown TGA image type.");
    }
    m_Rle = imageType >= kRleColourMapped;
    // Type 10 becomes 2, for example; the switch above lets no run-length type but 9 to 11
    // through.
    const uint8_t baseType = m_Rle ? imageType - 8 : imageType;

    // The identification field is not used but must be consumed, since the colour map starts right
    // behind it.
    source.ReadNBytes(idBytes);
    if (mapType > 1) Malformed("Unknown TGA colour map type.");
    const uint8_t* mapEntries = nullptr;
    // A map is consumed even when the image is grey or true colour, or the pixels would be looked
    // for too early.
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32) {
            Malformed("Unknown TGA colour map entry size.");
        }
        mapEntries = source.ReadNBytes(mapLength * ((mapEntryBits + 7) / 8));
    }

    switch (baseType) {
    case kColourMapped:
        if (mapType != 1) Malformed("A colour-mapped TGA file has no colour map.");
        if (m_Depth != 8) {
            raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, "Only 8-bit TGA colour indices are supported.");
        }
        ReadColourMap(mapEntries, mapLength, mapFirst, mapEntryBits);
        m_Format = PLPixelFormat::I8;
        break;
    case kGrey:
        if (m_Depth != 8) {
            raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, "Only 8-bit grey TGA files are supported.");
        }
        m_Format = PLPixelFormat::L8;
        break;
    default:  // true colour
        if (m_Depth == 15 || m_Depth == 16 || m_Depth == 24) {
            m_Format = PLPixelFormat::R8G8B8;
        } else if (m_Depth == 32) {
            m_Format = PLPixelFormat::A8R8G8B8;
        } else {
            Malformed("Unknown TGA pixel depth.");
        }
        break;
    }
    // PutPixel divides by the width, so a zero must not get past this point.
    if (m_Width == 0 || m_Height == 0) Malformed("The TGA image has no pixels.");

    CheckBitmapSize(m_Width, m_Height, m_Format);
    m_pPixels = source.GetBufferPtr();
    m_PixelBytes = source.GetRemaining();
    // Refuse pixels the file cannot hold before allocating for them: a packet gives at most
    // 128 pixels for its header byte and one pixel value.
    const uint64_t pixels = uint64_t{static_cast<unsigned>(m_Width)} * m_Height;
    const uint64_t pixelBytes = (m_Depth + 7) / 8;
    // 300 pixels of 24 bits need 900 bytes plain, but as packets at least 3 * (1 + 3) = 12.
    const uint64_t needed = m_Rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (needed > m_PixelBytes) raiseEndOfFile();
    return PLBmpInfo({m_Width, m_Height}, {0, 0}, m_Format);
}

// Slots the map does not supply stay opaque black, and entries past index 255 are dropped: with
// first 16 and count 250, slots 16 to 255 take the first 240 entries.
void PLTGADecoder::ReadColourMap(const uint8_t* entries, size_t count, size_t first,
                                 int entryBits) {
    m_Palette.fill(PLPixel32(0, 0, 0, 255));
    const size_t entryBytes = (entryBits + 7) / 8;
    for (size_t i = 0; i < count && first + i < m_Palette.size(); ++i) {
        const uint8_t* e = entries + i * entryBytes;
        // Entries of 24 and 32 bits are B, G, R (and an alpha the palette does not keep).
        m_Palette[first + i] = entryBytes == 2 ? From555(e) : PLPixel32(e[2], e[1], e[0], 255);
    }
}

// In a picture of 4 x 4 pixels, index 5 is file row 1, column 1; a bottom-up file puts it at y =
// 2, and a right-to-left one at x = 2.
void PLTGADecoder::PutPixel(PLBmp& bmp, uint64_t index, const uint8_t* src) const {
    const int fileRow = static_cast<int>(index / static_cast<unsigned>(m_Width));
    const int fileCol = static_cast<int>(index % static_cast<unsigned>(m_Width));
    const int y = m_TopDown ? fileRow : m_Height - 1 - fileRow;
    const int x = m_RightToLeft ? m_Width - 1 - fileCol : fileCol;
    uint8_t* row = bmp.Rows()[y];
    switch (m_Depth) {
    case 8:
        row[x] = src[0];
        break;
    case 15:
    case 16: {
        const PLPixel32 c = From555(src);
        uint8_t* d = row + 3 * static_cast<size_t>(x);
        d[0] = c.b, d[1] = c.g, d[2] = c.r;
        break;
    }
    case 24: {
        uint8_t* d = row + 3 * static_cast<size_t>(x);
        d[0] = src[0], d[1] = src[1], d[2] = src[2];
        break;
    }
    default: {
        uint8_t* d = row + 4 * static_cast<size_t>(x);
        d[0] = src[0], d[1] = src[1], d[2] = src[2], d[3] = src[3];
        break;
    }
    }
}

void PLTGADecoder::GetImage(PLBmp& bmp) {
    if (m_Format == PLPixelFormat::I8) bmp.AssignPalette(m_Palette.data());
    const size_t pixelBytes = (m_Depth + 7) / 8;
    const uint64_t total = uint64_t{static_cast<unsigned>(m_Width)} * m_Height;
    const uint8_t* p = m_pPixels;
    const uint8_t* const end = m_pPixels + m_PixelBytes;

    if (!m_Rle) {
        // ReadHeader checked that every pixel is there.
        for (uint64_t i = 0; i < total; ++i, p += pixelBytes) PutPixel(bmp, i, p);
        return;
    }
    // Packets: a header byte, then one pixel repeated (high bit set) or raw pixels, 1 to 128
    // of them; a packet may run on into the next row.
    uint64_t i = 0;
    while (i < total) {
        if (p == end) raiseEndOfFile();
        const uint8_t packet = *p++;
        // Clipped to the pixels still missing, so an overlong last packet cannot write past the
        // bitmap. A header of 0x83 repeats one pixel 4 times.
        const uint64_t count = std::min<uint64_t>((packet & 0x7F) + 1u, total - i);
        if (packet & 0x80) {
            if (static_cast<size_t>(end - p) < pixelBytes) raiseEndOfFile();
            for (uint64_t k = 0; k < count; ++k) PutPixel(bmp, i++, p);
            p += pixelBytes;
        } else {
            // Checked against the clipped count: a last packet need not hold pixels that are not
            // used.
            if (static_cast<uint64_t>(end - p) < count * pixelBytes) raiseEndOfFile();
            for (uint64_t k = 0; k < count; ++k, p += pixelBytes) PutPixel(bmp, i++, p);
        }
    }
}
