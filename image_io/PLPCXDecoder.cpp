/*
 * Decodes PCX by checking the 128-byte header first and then expanding one scan line at a time.
 * ReadHeader settles the layout, the palette and the range of bytes that holds pixels, and
 * GetImage relies on those checks. GetImage unpacks each line, all planes one after another, into
 * a buffer that StoreLine rearranges into a bitmap row. The pixel data is read through a pointer
 * into the source, which must stay valid until GetImage returns.
 */
#include "PLPCXDecoder.h"

#include <algorithm>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kVgaPaletteBytes = 769;  // the 0x0C marker and 256 RGB entries
constexpr uint8_t kVgaPaletteMarker = 0x0C;

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}

}  // namespace

void PLPCXDecoder::Close() noexcept {
    // The bytes belong to the source, so there is nothing to free.
    m_pData = nullptr;
    m_DataBytes = 0;
}

PLBmpInfo PLPCXDecoder::ReadHeader(PLDataSource& source) {
    // Taken before the header is consumed, so h + fileBytes is the end of the file; the palette
    // lookup depends on it.
    const size_t fileBytes = source.GetRemaining();
    const uint8_t* h = source.ReadNBytes(kHeaderBytes);
    if (h[0] != 0x0A) raiseError(PL_ERR_WRONG_SIGNATURE, "This isn't a PCX file.");
    if (h[2] > 1) Malformed("Unknown PCX encoding.");
    m_Rle = h[2] == 1;
    m_Bits = h[3];
    const int xMin = PLReadLE16(h + 4);
    const int yMin = PLReadLE16(h + 6);
    const int xMax = PLReadLE16(h + 8);
    const int yMax = PLReadLE16(h + 10);
    const int xDpi = PLReadLE16(h + 12);
    const int yDpi = PLReadLE16(h + 14);
    m_Planes = h[65];
    m_BytesPerLine = PLReadLE16(h + 66);
    if (xMax < xMin || yMax < yMin) Malformed("The PCX image has no pixels.");
    // The corners are inclusive: xMin 0 and xMax 319 give 320 pixels.
    m_Width = xMax - xMin + 1;
    m_Height = yMax - yMin + 1;

    if (m_Planes > 4) raiseError(PL_ERR_INTERNAL, "Can't handle more than 4 planes.");
    if (m_Planes == 0) Malformed("The PCX file has no planes.");
    // Takes all single-plane layouts, so the one-bit branch below sees only two to four planes.
    if (m_Planes == 1 && (m_Bits == 1 || m_Bits == 2 || m_Bits == 4 || m_Bits == 8)) {
        m_Format = PLPixelFormat::I8;
    } else if (m_Bits == 1) {
        m_Format = PLPixelFormat::I8;  // one bit of the colour index per plane
    } else if (m_Bits == 8 && m_Planes == 3) {
        m_Format = PLPixelFormat::R8G8B8;
    } else if (m_Bits == 8 && m_Planes == 4) {
        m_Format = PLPixelFormat::A8R8G8B8;
    } else {
        raiseError(PL_ERR_INTERNAL, "Can't handle this PCX plane layout.");
    }
    // Longer lines are fine, since StoreLine ignores the padding. Shorter ones would make it read
    // into the next plane or past the buffer: 10 one-bit pixels need 2 bytes.
    if (m_BytesPerLine < PLUnpaddedRowBytes(m_Width, m_Bits)) {
        Malformed("PCX lines are shorter than the image.");
    }

    m_pData = source.GetBufferPtr();
    m_DataBytes = source.GetRemaining();
    if (m_Format == PLPixelFormat::I8) {
        // Gives entries that the file does not define a value: opaque black.
        m_Palette.fill(PLPixel32(0, 0, 0, 255));
        if (m_Bits == 8 && m_Planes == 1) {
            // Measured against the bytes after the header, so the palette cannot overlap the
            // header itself.
            const uint8_t* vga =
                m_DataBytes >= kVgaPaletteBytes ? h + fileBytes - kVgaPaletteBytes : nullptr;
            if (vga && vga[0] == kVgaPaletteMarker) {
                for (int i = 0; i < 256; ++i) {
                    m_Palette[i] = PLPixel32(vga[1 + 3 * i], vga[2 + 3 * i], vga[3 + 3 * i], 255);
                }
                // Takes the palette out of the pixel range, so it cannot be decoded as image data.
                m_DataBytes -= kVgaPaletteBytes;
            } else {
                // Without the marker the indexes are shown as a grey ramp.
                for (int i = 0; i < 256; ++i) {
                    const auto g = static_cast<uint8_t>(i);
                    m_Palette[i] = PLPixel32(g, g, g, 255);
                }
            }
        } else {
            const uint8_t* map = h + 16;
            for (int i = 0; i < 16; ++i) {
                m_Palette[i] = PLPixel32(map[3 * i], map[3 * i + 1], map[3 * i + 2], 255);
            }
            // Monochrome files often leave the header palette empty: they are black and white.
            if (m_Bits * m_Planes == 1 && m_Palette[0] == m_Palette[1]) {
                m_Palette[1] = PLPixel32(255, 255, 255, 255);
            }
        }
    }
    CheckBitmapSize(m_Width, m_Height, m_Format);
    // Refuse lines the file cannot hold before allocating for them: a run gives at most 63
    // bytes for its two.
    const uint64_t decoded = uint64_t{m_BytesPerLine} * m_Planes * m_Height;
    if ((m_Rle ? (decoded + 62) / 63 * 2 : decoded) > m_DataBytes) raiseEndOfFile();
    return PLBmpInfo({m_Width, m_Height}, {xDpi, yDpi}, m_Format);
}

// Expects line to hold m_Planes planes of m_BytesPerLine bytes each, already unpacked.
void PLPCXDecoder::StoreLine(PLBmp& bmp, int y, const uint8_t* line) const {
    uint8_t* dst = bmp.Rows()[y];
    const int w = m_Width;
    if (m_Format == PLPixelFormat::I8) {
        // Eight-bit indexes occur only with a single plane, so the line is the row.
        if (m_Bits == 8) {
            std::copy(line, line + w, dst);
            return;
        }
        const int perByte = 8 / m_Bits;
        const unsigned valueMask = (1u << m_Bits) - 1;
        for (int x = 0; x < w; ++x) {
            unsigned index = 0;
            for (int plane = 0; plane < m_Planes; ++plane) {
                const uint8_t byte = line[plane * m_BytesPerLine + x / perByte];
                // The leftmost pixel sits in the highest bits. With 2 bits per pixel, x = 5 is in
                // byte 1 at shift 8 - 2 * 2 = 4.
                const int shift = 8 - m_Bits * (x % perByte + 1);
                // Plane 0 gives the lowest bits of the index: with one bit per plane, bits set in
                // planes 0 and 2 give 1 + 4 = 5.
                index |= ((byte >> shift) & valueMask) << (plane * m_Bits);
            }
            dst[x] = static_cast<uint8_t>(index);
        }
        return;
    }
    // Planes are red, green, blue (and alpha); the bitmap holds B, G, R (A).
    const int outBytes = m_Planes;
    // Indexed by plane, giving the byte within the output pixel: plane 0, red, goes to byte 2.
    static constexpr int kChannelByte[4] = {2, 1, 0, 3};
    for (int plane = 0; plane < m_Planes; ++plane) {
        const uint8_t* src = line + plane * m_BytesPerLine;
        uint8_t* d = dst + kChannelByte[plane];
        for (int x = 0; x < w; ++x, d += outBytes) *d = src[x];
    }
}

void PLPCXDecoder::GetImage(PLBmp& bmp) {
    if (m_Format == PLPixelFormat::I8) bmp.AssignPalette(m_Palette.data());
    const size_t lineBytes = m_BytesPerLine * m_Planes;
    std::vector<uint8_t> line(lineBytes);
    const uint8_t* p = m_pData;
    const uint8_t* const end = m_pData + m_DataBytes;
    // A run (count byte 0xC0 | n, then the value) may continue into the next plane or line.
    size_t runLeft = 0;
    uint8_t runValue = 0;
    for (int y = 0; y < m_Height; ++y) {
        if (!m_Rle) {
            std::copy(p, p + lineBytes, line.begin());  // ReadHeader checked the size
            p += lineBytes;
        } else {
            size_t filled = 0;
            while (filled < lineBytes) {
                if (runLeft == 0) {
                    if (p == end) raiseEndOfFile();
                    const uint8_t b = *p++;
                    // Both top bits mark a run: C5 07 stands for five bytes of 07. A plain value
                    // of 0xC0 or more therefore has to be written as a run of one.
                    if ((b & 0xC0) == 0xC0) {
                        if (p == end) raiseEndOfFile();
                        // A count of zero adds nothing; the loop then reads the next code.
                        runLeft = b & 0x3F;
                        runValue = *p++;
                        continue;
                    }
                    runLeft = 1;
                    runValue = b;
                }
                // With 4 bytes left in the line, a run of 10 fills those and leaves 6 for the next
                // one.
                const size_t take = std::min(runLeft, lineBytes - filled);
                std::fill_n(line.begin() + static_cast<ptrdiff_t>(filled), take, runValue);
                filled += take;
                runLeft -= take;
            }
        }
        StoreLine(bmp, y, line.data());
    }
}
