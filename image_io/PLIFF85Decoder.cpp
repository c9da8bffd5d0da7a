/*
 * Turns IFF pictures held in the source's buffer into bitmaps of palette indices or B, G, R bytes.
 * ReadHeader walks the chunks up to BODY, settles the pixel format and palette, and keeps a
 * pointer to the body rather than a copy, so the buffer must outlive GetImage. GetImage then takes
 * the body line by line, unpacked or copied, and StoreLine converts each line into its bitmap row.
 * Close forgets the body pointer and has to run before another ReadHeader, whose chunk loop is
 * entered only while that pointer is null.
 */
#include "PLIFF85Decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PLByteOrder.h"
#include "PLErrorCodes.h"
#include "PLPackBits.h"

namespace {

constexpr uint32_t kCamgHam = 0x800;
constexpr uint32_t kCamgExtraHalfBrite = 0x80;
enum : uint8_t { kMaskNone = 0, kMaskHasMask = 1 };
enum : uint8_t { kCompressionNone = 0, kCompressionByteRun1 = 1 };

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}
[[noreturn]] void Unsupported(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, what);
}

// Compares exactly four bytes and no terminator, so p needs four readable bytes and the trailing
// space in "PBM " counts.
bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

void PLIFF85Decoder::Close() noexcept {
    m_pBody = nullptr;
    m_BodyBytes = 0;
}

PLBmpInfo PLIFF85Decoder::ReadHeader(PLDataSource& source) {
    const uint8_t* form = source.ReadNBytes(12);
    if (!IsId(form, "FORM")) raiseError(PL_ERR_WRONG_SIGNATURE, "This isn't an IFF file.");
    if (IsId(form + 8, "ILBM")) {
        m_Pbm = false;
    } else if (IsId(form + 8, "PBM ")) {
        m_Pbm = true;
    } else {
        Unsupported("Only ILBM and PBM pictures are supported.");
    }
    // The FORM's chunks, up to its stated end or the file's, whichever comes first.
    const size_t formBytes = PLReadBE32(form + 4);
    const uint8_t* p = source.GetBufferPtr();
    // The stated length also counts the four-byte form type already read, so a length of 100
    // leaves 96 bytes of chunks. A length below 4 leaves none instead of wrapping around.
    const size_t chunkBytes = formBytes >= 4 ? formBytes - 4 : 0;
    const uint8_t* const end = p + std::min(source.GetRemaining(), chunkBytes);

    const uint8_t* bmhd = nullptr;
    const uint8_t* cmap = nullptr;
    size_t cmapBytes = 0;
    uint32_t camg = 0;
    while (end - p >= 8 && !m_pBody) {
        const uint8_t* id = p;
        const size_t size = PLReadBE32(p + 4);
        p += 8;
        const size_t available = static_cast<size_t>(end - p);
        if (IsId(id, "BODY")) {
            // A body cut short is reported when decoding reaches its end.
            m_pBody = p;
            m_BodyBytes = std::min(size, available);
            break;
        }
        // Chunks other than BODY must be whole, because bmhd and cmap are kept as bare pointers
        // and read after the loop without another bounds check.
        if (size > available) raiseEndOfFile();
        if (IsId(id, "BMHD")) {
            if (size < 20) Malformed("The IFF BMHD chunk is too short.");
            bmhd = p;
        } else if (IsId(id, "CMAP")) {
            cmap = p;
            cmapBytes = size;
        } else if (IsId(id, "CAMG") && size >= 4) {
            camg = PLReadBE32(p);
        }
        // A chunk of 7 bytes moves p by 8. The minimum covers a last chunk whose pad byte is
        // absent, so p cannot pass end.
        p += std::min(available, size + (size & 1));  // chunks are padded to even lengths
    }
    if (!bmhd) Malformed("The IFF picture has no BMHD chunk.");
    if (!m_pBody) Malformed("The IFF picture has no BODY chunk.");

    m_Width = PLReadBE16(bmhd);
    m_Height = PLReadBE16(bmhd + 2);
    m_Planes = bmhd[8];
    const uint8_t masking = bmhd[9];
    const uint8_t compression = bmhd[10];
    if (m_Width == 0 || m_Height == 0) Malformed("The IFF picture has no pixels.");
    if (compression != kCompressionNone && compression != kCompressionByteRun1) {
        Unsupported("Unknown IFF body compression.");
    }
    m_Compressed = compression == kCompressionByteRun1;
    m_Mask = masking == kMaskHasMask && !m_Pbm;

    // Indices beyond a short colour map then show as opaque black.
    m_Palette.fill(PLPixel32(0, 0, 0, 255));
    const size_t cmapEntries = std::min<size_t>(cmapBytes / 3, 256);
    for (size_t i = 0; i < cmapEntries; ++i) {
        m_Palette[i] = PLPixel32(cmap[3 * i], cmap[3 * i + 1], cmap[3 * i + 2], 255);
    }
    m_Ham = (camg & kCamgHam) != 0 && !m_Pbm;
    if (m_Pbm) {
        if (m_Planes != 8) Unsupported("Only 8-bit PBM pictures are supported.");
        m_Format = PLPixelFormat::I8;
    } else if (m_Planes == 24) {
        m_Format = PLPixelFormat::R8G8B8;
    } else if (m_Ham) {
        if (m_Planes != 6 && m_Planes != 8) Unsupported("Only HAM6 and HAM8 are supported.");
        m_Format = PLPixelFormat::R8G8B8;
    } else if (m_Planes >= 1 && m_Planes <= 8) {
        m_Format = PLPixelFormat::I8;
        if ((camg & kCamgExtraHalfBrite) && m_Planes == 6) {
            // Entry 32 + i gets half of each channel of entry i, so 200 becomes 100, replacing
            // whatever the colour map held there.
            for (int i = 0; i < 32; ++i) {
                const PLPixel32 c = m_Palette[i];
                m_Palette[32 + i] = PLPixel32(c.r / 2, c.g / 2, c.b / 2, 255);
            }
        }
    } else {
        Unsupported("This IFF bitplane count is not supported.");
    }
    if (!cmap && m_Format == PLPixelFormat::I8) {
        // Without a colour map the indices are levels of grey.
        const int levels = 1 << m_Planes;
        for (int i = 0; i < levels; ++i) {
            // An I8 picture has at least one plane, so levels is at least 2 and the divisor is not
            // zero. Two planes give 0, 85, 170 and 255.
            const auto g = static_cast<uint8_t>(i * 255 / (levels - 1));
            m_Palette[i] = PLPixel32(g, g, g, 255);
        }
    }
    CheckBitmapSize(m_Width, m_Height, m_Format);
    // Refuse a body the file cannot hold before allocating for it: ByteRun1 gives at most 128
    // bytes for two.
    const uint64_t decoded = uint64_t{LineBytes()} * static_cast<unsigned>(m_Height);
    // The packed size is rounded up to whole runs: 1000 decoded bytes need 8 runs, so at least 16
    // body bytes. For an uncompressed body the test is exact, and the plain copies in GetImage
    // depend on it.
    if ((m_Compressed ? (decoded + 127) / 128 * 2 : decoded) > m_BodyBytes) raiseEndOfFile();
    return PLBmpInfo({m_Width, m_Height}, {0, 0}, m_Format);
}

void PLIFF85Decoder::StoreLine(PLBmp& bmp, int y, const uint8_t* line) const {
    uint8_t* dst = bmp.Rows()[y];
    const int w = m_Width;
    if (m_Pbm) {
        std::memcpy(dst, line, static_cast<size_t>(w));
        return;
    }
    // Each plane's row fills whole 16-bit words, so 17 pixels take 4 bytes. This must match the
    // row size in LineBytes.
    const size_t planeBytes = ((static_cast<size_t>(w) + 15) / 16) * 2;
    // Gathers one pixel's value, with plane 0 giving the lowest bit. For x = 10 it reads bit 5 of
    // byte 1 in each plane's row.
    const auto pixel = [&](int x) {
        uint32_t v = 0;
        const size_t byte = static_cast<size_t>(x) / 8;
        const int shift = 7 - x % 8;
        for (int plane = 0; plane < m_Planes; ++plane) {
            v |= static_cast<uint32_t>((line[plane * planeBytes + byte] >> shift) & 1) << plane;
        }
        return v;
    };
    if (m_Format == PLPixelFormat::I8) {
        for (int x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(pixel(x));
    } else if (!m_Ham) {  // 24 planes: red in bits 0-7, green in 8-15, blue in 16-23
        for (int x = 0; x < w; ++x, dst += 3) {
            const uint32_t v = pixel(x);
            dst[0] = static_cast<uint8_t>(v >> 16);
            dst[1] = static_cast<uint8_t>(v >> 8);
            dst[2] = static_cast<uint8_t>(v);
        }
    } else {
        // Hold-and-modify: the two top bits choose between a palette colour and changing one
        // channel of the pixel to the left; each line starts from the background colour.
        const int dataBits = m_Planes - 2;
        const uint32_t dataMask = (1u << dataBits) - 1;
        PLPixel32 c = m_Palette[0];
        for (int x = 0; x < w; ++x, dst += 3) {
            const uint32_t v = pixel(x);
            // With 4 data bits a value of 10 becomes level 170, and with 6 data bits 32 becomes
            // 130. The highest value gives 255 in both cases.
            const uint32_t data = v & dataMask;
            // The data bits become the channel's top bits, repeated below them.
            const auto level = static_cast<uint8_t>(
                dataBits == 4 ? data * 17 : (data << 2) | (data >> 4));
            switch (v >> dataBits) {
            case 0: c = m_Palette[data]; break;
            case 1: c.b = level; break;
            case 2: c.r = level; break;
            default: c.g = level; break;
            }
            dst[0] = c.b, dst[1] = c.g, dst[2] = c.r;
        }
    }
}

size_t PLIFF85Decoder::LineBytes() const {
    if (m_Pbm) return (static_cast<size_t>(m_Width) + 1) & ~size_t{1};  // padded to even
    const size_t planeBytes = ((static_cast<size_t>(m_Width) + 15) / 16) * 2;
    // The mask row is counted although StoreLine does not read it; otherwise each following line
    // would be taken from the wrong place.
    return planeBytes * (static_cast<size_t>(m_Planes) + (m_Mask ? 1 : 0));
}

void PLIFF85Decoder::GetImage(PLBmp& bmp) {
    if (m_Format == PLPixelFormat::I8) bmp.AssignPalette(m_Palette.data());
    const size_t lineBytes = LineBytes();
    std::vector<uint8_t> line(lineBytes);
    // One reader serves the whole picture, since each line's packed data follows that of the line
    // before.
    PLPackBitsReader packed(m_pBody, m_BodyBytes);
    for (int y = 0; y < m_Height; ++y) {
        if (m_Compressed) {
            packed.Unpack(line.data(), lineBytes);
        } else {
            std::memcpy(line.data(), m_pBody + static_cast<size_t>(y) * lineBytes, lineBytes);
        }
        StoreLine(bmp, y, line.data());
    }
}
