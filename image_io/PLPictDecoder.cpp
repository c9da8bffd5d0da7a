/*
 * Finds the first supported bitmap or JPEG picture in a PICT file and decodes it; drawing opcodes
 * before it are skipped, not drawn. ReadHeader walks the opcodes with a Cursor, and SkipOpcode has
 * to know each one's data length or the walk loses its place. ReadBitsOpcode settles size, palette
 * and packing and checks the rows, while ReadQuickTime hands embedded JPEG data to m_Jpeg.
 * GetImage walks the rows again from m_pData, and StoreRow turns each into indices or B, G, R
 * bytes. It relies on the members ReadHeader has set.
 */
#include "PLPictDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"
#include "PLJPEGDecoder.h"
#include "PLPackBits.h"

namespace {

constexpr size_t kFileHeaderBytes = 512;

enum : uint16_t {
    kClip = 0x0001,
    kBkPixPat = 0x0012,
    kPnPixPat = 0x0013,
    kFillPixPat = 0x0014,
    kBitsRect = 0x0090,
    kBitsRgn = 0x0091,
    kPackBitsRect = 0x0098,
    kPackBitsRgn = 0x0099,
    kDirectBitsRect = 0x009A,
    kDirectBitsRgn = 0x009B,
    kLongComment = 0x00A1,
    kOpEndPic = 0x00FF,
    kCompressedQuickTime = 0x8200,
};

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}
[[noreturn]] void Unsupported(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, what);
}

}  // namespace

// Big-endian reads inside the picture; every read checks the bytes are there.
class PLPictDecoder::Cursor {
public:
    Cursor(const uint8_t* start, const uint8_t* end) : m_Start(start), m_p(start), m_End(end) {}

    const uint8_t* Take(size_t n) {
        // Compares with the bytes left instead of moving the pointer first, so a huge n cannot
        // carry it past the end.
        if (static_cast<size_t>(m_End - m_p) < n) raiseEndOfFile();
        const uint8_t* at = m_p;
        m_p += n;
        return at;
    }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() { return PLReadBE16(Take(2)); }
    uint32_t U32() { return PLReadBE32(Take(4)); }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    void Skip(size_t n) { Take(n); }
    // Version 2 opcodes start at even offsets from the picture's start.
    void AlignToWord() {
        // After an opcode with an odd data length, such as 0x04 with one byte, a pad byte comes
        // before the next opcode.
        if ((m_p - m_Start) % 2 != 0) Skip(1);
    }
    // A region or polygon: its 16-bit size counts the size word itself.
    void SkipSized() {
        const uint16_t size = U16();
        // A size of 10 leaves 8 bytes to skip; 0 or 1 would wrap the unsigned subtraction to a
        // huge count.
        if (size < 2) Malformed("A PICT region is malformed.");
        Skip(size - 2u);
    }
    const uint8_t* Position() const { return m_p; }
    const uint8_t* End() const { return m_End; }

private:
    const uint8_t* m_Start;
    const uint8_t* m_p;
    const uint8_t* m_End;
};

namespace {

using Cursor = PLPictDecoder::Cursor;

// Skips packed or plain rows of a pixel pattern without decoding them.
void SkipRows(Cursor& c, size_t rowBytes, int height) {
    if (rowBytes < 8) {
        c.Skip(rowBytes * static_cast<size_t>(height));
        return;
    }
    // Each packed row starts with its byte count, 16 bits wide when rowBytes is over 250 and 8
    // bits otherwise.
    for (int y = 0; y < height; ++y) c.Skip(rowBytes > 250 ? c.U16() : c.U8());
}

// The parts of a bitmap or pixel-map record that decoding needs. The defaults describe a plain
// 1-bit bitmap, whose record ends after the bounds.
struct PixMap {
    size_t rowBytes = 0;
    int width = 0;
    int height = 0;
    uint16_t packType = 0;
    int pixelSize = 1;
    int cmpCount = 1;
    PLPoint resolution{0, 0};
};

// rowBytes (with the pixel-map flag), bounds and, for pixel maps, the rest of the record.
PixMap ReadPixMap(Cursor& c, bool* isPixMap) {
    PixMap pm;
    const uint16_t rowWord = c.U16();
    *isPixMap = (rowWord & 0x8000) != 0;
    // The top two bits are not part of the length: 0x8040 is a pixel map with 64 bytes a row.
    pm.rowBytes = rowWord & 0x3FFF;
    const int top = c.S16();
    const int left = c.S16();
    const int bottom = c.S16();
    const int right = c.S16();
    // The bounds are signed 16-bit values, so the differences fit an int but may be zero or
    // negative; refusing those is left to the callers.
    pm.width = right - left;
    pm.height = bottom - top;
    if (!*isPixMap) return pm;
    c.Skip(2);  // version
    pm.packType = c.U16();
    c.Skip(4);  // packSize
    const double hRes = c.U32() / 65536.0;
    const double vRes = c.U32() / 65536.0;
    pm.resolution = {PLDotsPerInch(hRes, 1.0), PLDotsPerInch(vRes, 1.0)};
    c.Skip(2);  // pixelType
    pm.pixelSize = c.U16();
    pm.cmpCount = c.U16();
    c.Skip(2 + 4 + 4 + 4);  // cmpSize, planeBytes, pmTable, pmReserved
    return pm;
}

// A colour table: seed, flags, size - 1, then entries of value, red, green, blue (16 bits each).
void ReadColourTable(Cursor& c, std::array<PLPixel32, 256>& palette) {
    c.Skip(4);
    const bool deviceOrder = (c.U16() & 0x8000) != 0;
    // The file stores one less than the count, so 255 means the full 256 entries; more are refused
    // before the palette is indexed.
    const size_t entries = size_t{c.U16()} + 1;
    if (entries > 256) Malformed("A PICT colour table has more than 256 entries.");
    const uint8_t* e = c.Take(entries * 8);
    for (size_t i = 0; i < entries; ++i, e += 8) {
        // With the flag set, entries go in file order and their value word is ignored. Otherwise
        // the low byte of the value picks the slot, which keeps it below 256. Slots that are not
        // named keep the caller's colour.
        const size_t index = deviceOrder ? i : (PLReadBE16(e) & 0xFF);
        // Colours are 16-bit big-endian, so e[2], e[4] and e[6] are the high bytes and the low
        // ones are dropped: 0x8000 becomes 128.
        palette[index] = PLPixel32(e[2], e[4], e[6], 255);
    }
}

// The data of a colour pattern (BkPixPat, PnPixPat, FillPixPat).
void SkipPixPat(Cursor& c) {
    const uint16_t type = c.U16();
    c.Skip(8);  // the 1-bit pattern
    if (type == 1) {
        bool isPixMap = false;
        const PixMap pm = ReadPixMap(c, &isPixMap);
        std::array<PLPixel32, 256> ignored{};
        ReadColourTable(c, ignored);
        // A negative height turned into size_t would ask SkipRows for a huge skip.
        if (pm.height < 0) Malformed("A PICT pattern is malformed.");
        SkipRows(c, pm.rowBytes, pm.height);
    } else if (type == 2) {
        c.Skip(6);  // an RGB colour
    } else if (type != 0) {
        Malformed("Unknown PICT pattern type.");
    }
}

// Skips one opcode's data by its documented length.
void SkipOpcode(Cursor& c, uint16_t op) {
    // The high ranges are tested first, so each later test needs only its lower bound and the
    // switch sees just one-byte codes.
    if (op >= 0x8100) {
        c.Skip(c.U32());
        return;
    }
    if (op >= 0x8000) return;
    if (op >= 0x0100) {
        // The high byte is the data length in 16-bit words: 0x0C00 skips 24 bytes.
        c.Skip((op >> 8) * 2u);
        return;
    }
    switch (op) {
    case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E:
        return;
    case kClip:
        c.SkipSized();
        return;
    case 0x04: case 0x11:
        c.Skip(1);
        return;
    case 0x03: case 0x05: case 0x08: case 0x0D: case 0x15: case 0x16: case 0x23: case 0xA0:
        c.Skip(2);
        return;
    case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F: case 0x21:
        c.Skip(4);
        return;
    case 0x1A: case 0x1B: case 0x1D: case 0x1F: case 0x22:
        c.Skip(6);
        return;
    case 0x02: case 0x09: case 0x0A: case 0x10: case 0x20:
        c.Skip(8);
        return;
    case kBkPixPat: case kPnPixPat: case kFillPixPat:
        SkipPixPat(c);
        return;
    case 0x28:  // LongText: a point, then counted text
        c.Skip(4);
        c.Skip(c.U8());
        return;
    case 0x29: case 0x2A:  // DHText, DVText
        c.Skip(1);
        c.Skip(c.U8());
        return;
    case 0x2B:  // DHDVText
        c.Skip(2);
        c.Skip(c.U8());
        return;
    case kLongComment:
        c.Skip(2);
        c.Skip(c.U16());
        return;
    default:
        break;
    }
    if (op >= 0x30 && op <= 0x37) return c.Skip(8);   // rectangles
    if (op >= 0x40 && op <= 0x47) return c.Skip(8);   // rounded rectangles
    if (op >= 0x50 && op <= 0x57) return c.Skip(8);   // ovals
    if (op >= 0x60 && op <= 0x67) return c.Skip(12);  // arcs
    if (op >= 0x68 && op <= 0x6F) return c.Skip(4);   // same arcs
    if ((op >= 0x70 && op <= 0x77) || (op >= 0x80 && op <= 0x87)) return c.SkipSized();
    if ((op >= 0x38 && op <= 0x3F) || (op >= 0x48 && op <= 0x4F) || (op >= 0x58 && op <= 0x5F) ||
        (op >= 0x78 && op <= 0x7F) || (op >= 0x88 && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF)) {
        return;  // same-shape opcodes and reserved ones without data
    }
    // 0x28 to 0x2B lie in the first range but have been handled by the switch, so only the others
    // get here.
    if ((op >= 0x24 && op <= 0x2F) || (op >= 0x92 && op <= 0x97) || (op >= 0x9C && op <= 0x9F) ||
        (op >= 0xA2 && op <= 0xAF)) {
        c.Skip(c.U16());  // reserved, with a 16-bit length
        return;
    }
    c.Skip(c.U32());  // what remains, 0xD0 to 0xFE: reserved, with a 32-bit length
}

// Copies the top bits into the low ones so that the full range is used: 31 gives 255, 16 gives 132
// and 0 stays 0.
uint8_t Widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

// PackBits over 16-bit units (16-bit direct pixels).
void UnpackWords(const uint8_t* p, size_t size, uint8_t* dst, size_t words) {
    const uint8_t* const end = p + size;
    size_t done = 0;
    while (done < words) {
        if (p == end) PLPicDecoder::raiseEndOfFile();
        const int count = static_cast<int8_t>(*p++);
        if (count == -128) continue;
        if (count >= 0) {
            // Clips the run to the row so that dst never gets more than the asked number of units;
            // the input still advances by the whole run.
            const size_t n = std::min<size_t>(count + 1u, words - done);
            if (static_cast<size_t>(end - p) < 2 * (count + 1u)) PLPicDecoder::raiseEndOfFile();
            std::memcpy(dst + 2 * done, p, 2 * n);
            p += 2 * (count + 1u);
            done += n;
        } else {
            if (end - p < 2) PLPicDecoder::raiseEndOfFile();
            // A count of -3 repeats the next 16-bit unit 4 times.
            const size_t n = std::min<size_t>(1u - count, words - done);
            for (size_t i = 0; i < n; ++i) std::memcpy(dst + 2 * (done + i), p, 2);
            p += 2;
            done += n;
        }
    }
}

}  // namespace

void PLPictDecoder::Close() noexcept {
    // The flag tells whether m_Jpeg was put to use for this file, even by a ReadHeader that
    // failed.
    if (m_UsesJpeg) m_Jpeg.Close();
    m_UsesJpeg = false;
    m_pData = nullptr;
    m_pEnd = nullptr;
}

PLBmpInfo PLPictDecoder::ReadHeader(PLDataSource& source) {
    // Cleared first so that a file without JPEG data does not take that path after one that had
    // it.
    m_UsesJpeg = false;
    // The first 512 bytes are not looked at. The cursor starts behind them, so word alignment
    // counts from the start of the picture.
    source.ReadNBytes(kFileHeaderBytes);
    Cursor c(source.GetBufferPtr(), source.GetBufferPtr() + source.GetRemaining());
    c.Skip(2 + 8);  // picture size (unreliable) and frame
    bool version2 = false;
    const uint8_t* v = c.Take(2);
    // Version 1 has one-byte opcodes, here 0x11 with the number 1; version 2 has two-byte ones,
    // here 0x0011 followed by 0x02FF.
    if (v[0] == 0x11 && v[1] == 0x01) {
        version2 = false;
    } else if (v[0] == 0x00 && v[1] == 0x11) {
        if (c.U16() != 0x02FF) Malformed("Unknown PICT version.");
        version2 = true;
    } else {
        raiseError(PL_ERR_WRONG_SIGNATURE, "This isn't a PICT file.");
    }
    // Every opcode consumes at least its own byte, so the walk ends with the data.
    for (;;) {
        if (version2) c.AlignToWord();
        const uint16_t op = version2 ? c.U16() : c.U8();
        switch (op) {
        case kBitsRect:
        case kBitsRgn:
        case kPackBitsRect:
        case kPackBitsRgn:
        case kDirectBitsRect:
        case kDirectBitsRgn:
            return ReadBitsOpcode(c, op);
        case kCompressedQuickTime:
            if (version2) return ReadQuickTime(c);
            break;
        case kOpEndPic:
            Malformed("The PICT file holds no image.");
        default:
            break;
        }
        SkipOpcode(c, op);
    }
}

PLBmpInfo PLPictDecoder::ReadBitsOpcode(Cursor& c, uint16_t op) {
    const bool direct = op == kDirectBitsRect || op == kDirectBitsRgn;
    if (direct) c.Skip(4);  // base address
    bool isPixMap = false;
    const PixMap pm = ReadPixMap(c, &isPixMap);
    if (direct && !isPixMap) Malformed("PICT direct bits without a pixel map.");
    m_Width = pm.width;
    m_Height = pm.height;
    m_RowBytes = pm.rowBytes;
    m_PixelSize = isPixMap ? pm.pixelSize : 1;
    if (m_Width <= 0 || m_Height <= 0) Malformed("The PICT image has no pixels.");

    // Slots the colour table leaves out stay opaque black, so an index without an entry still has
    // a defined colour.
    m_Palette.fill(PLPixel32(0, 0, 0, 255));
    if (!direct) {
        if (m_PixelSize != 1 && m_PixelSize != 2 && m_PixelSize != 4 && m_PixelSize != 8) {
            Unsupported("This PICT pixel size is not supported.");
        }
        if (isPixMap) {
            ReadColourTable(c, m_Palette);
        } else {
            m_Palette[0] = PLPixel32(255, 255, 255, 255);  // a set bit is black
        }
        m_Packing = Packing::Indexed;
        m_Format = PLPixelFormat::I8;
        m_DecodedBytes = PLUnpaddedRowBytes(m_Width, m_PixelSize);
    } else {
        m_Format = PLPixelFormat::R8G8B8;
        m_Components = pm.cmpCount == 4 ? 4 : 3;
        if (m_PixelSize == 16) {
            m_Packing = Packing::Direct16;
            m_DecodedBytes = static_cast<size_t>(m_Width) * 2;
        } else if (m_PixelSize == 32) {
            // Rows under 8 bytes are not packed, so they are read as four bytes a pixel whatever
            // the pack type says.
            switch (m_RowBytes < 8 ? 1 : pm.packType) {
            case 1:
                m_Packing = Packing::Direct32Unpacked;
                m_DecodedBytes = static_cast<size_t>(m_Width) * 4;
                break;
            case 2:
                m_Packing = Packing::Direct32Rgb;
                m_DecodedBytes = static_cast<size_t>(m_Width) * 3;
                break;
            case 0:
            case 4:
                m_Packing = Packing::Direct32Planar;
                m_DecodedBytes = static_cast<size_t>(m_Width) * m_Components;
                break;
            default:
                Unsupported("This PICT pack type is not supported.");
            }
        } else {
            Unsupported("This PICT pixel size is not supported.");
        }
    }
    CheckBitmapSize(m_Width, m_Height, m_Format);
    c.Skip(8 + 8 + 2);  // source and destination rectangles, transfer mode
    if (op == kBitsRgn || op == kPackBitsRgn || op == kDirectBitsRgn) c.SkipSized();

    // Rows shorter than 8 bytes, and pack types 1 (and 32-bit 2), are stored unpacked.
    m_Packed = m_RowBytes >= 8 && pm.packType != 1 && m_Packing != Packing::Direct32Unpacked &&
               m_Packing != Packing::Direct32Rgb;
    // This layout leaves out the pad byte, so its rows take 3 bytes a pixel whatever rowBytes
    // says: 300 for a width of 100, where four bytes a pixel would be 400.
    if (m_Packing == Packing::Direct32Rgb) m_RowBytes = m_DecodedBytes;
    // StoreRow reads m_DecodedBytes from a plain row, so a shorter row would make it read into the
    // next one or past the data.
    if (!m_Packed && m_RowBytes < m_DecodedBytes) {
        Malformed("PICT rows are shorter than the image.");
    }
    m_pData = c.Position();
    m_pEnd = c.End();
    if (!m_Packed && uint64_t{m_RowBytes} * static_cast<unsigned>(m_Height) >
                         static_cast<uint64_t>(m_pEnd - m_pData)) {
        raiseEndOfFile();
    }
    if (m_Packed) {
        // Every packed row must be there, each at least as long as PackBits needs for it (a
        // count and one byte, or one 16-bit word, for every 128), before allocating for them.
        const size_t leastPacked = m_Packing == Packing::Direct16
                                       ? (static_cast<size_t>(m_Width) + 127) / 128 * 3
                                       : (m_DecodedBytes + 127) / 128 * 2;
        Cursor rows(m_pData, m_pEnd);
        for (int y = 0; y < m_Height; ++y) {
            const size_t packedBytes = m_RowBytes > 250 ? rows.U16() : rows.U8();
            // For 300 decoded bytes the least is (300 + 127) / 128 * 2 = 6; for 100 pixels of 16
            // bits it is (100 + 127) / 128 * 3 = 3.
            if (packedBytes < leastPacked) raiseEndOfFile();
            rows.Skip(packedBytes);
        }
    }
    return PLBmpInfo({m_Width, m_Height}, isPixMap ? pm.resolution : PLPoint{0, 0}, m_Format);
}

PLBmpInfo PLPictDecoder::ReadQuickTime(Cursor& c) {
    const size_t size = c.U32();
    const uint8_t* start = c.Take(size);
    // A cursor of its own confines the reads to this opcode's data, whatever lengths are stated
    // inside.
    Cursor qt(start, start + size);
    // Version, matrix, matte size and rectangle, mode, source rectangle, accuracy, mask size.
    qt.Skip(2 + 36);
    // Matte and mask data come after the fixed fields, so both sizes are read first and the bytes
    // are skipped later.
    const size_t matteBytes = qt.U32();
    qt.Skip(8 + 2 + 8 + 4);
    const size_t maskBytes = qt.U32();
    qt.Skip(matteBytes);
    qt.Skip(maskBytes);
    // The image description, then the compressed data.
    const uint8_t* description = qt.Position();
    const size_t descriptionBytes = qt.U32();
    const uint8_t* codec = qt.Take(4);
    if (std::memcmp(codec, "jpeg", 4) != 0) {
        Unsupported("Only JPEG-compressed QuickTime pictures are supported.");
    }
    // The size counts its own four bytes and the four of the codec, both already taken, so 86
    // leaves 78 to skip.
    if (descriptionBytes < 8) Malformed("A PICT image description is malformed.");
    qt.Skip(descriptionBytes - 8);
    const uint8_t* jpeg = description + descriptionBytes;
    PLDataSource jpegSource(jpeg, static_cast<size_t>(qt.End() - jpeg));
    // Set before the JPEG header is read, so that Close also reaches m_Jpeg when that call throws.
    m_UsesJpeg = true;
    return m_Jpeg.ReadHeader(jpegSource);
}

void PLPictDecoder::StoreRow(PLBmp& bmp, int y, const uint8_t* src) const {
    uint8_t* dst = bmp.Rows()[y];
    const int w = m_Width;
    switch (m_Packing) {
    case Packing::Indexed: {
        const int bits = m_PixelSize;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is in the top bits: at 4 bits a pixel, 0xA7 is shifted by 4 and
            // then by 0, giving 10 and 7.
            const int shift = 8 - bits * (x % perByte + 1);
            dst[x] = static_cast<uint8_t>((src[x / perByte] >> shift) & mask);
        }
        break;
    }
    case Packing::Direct16:
        for (int x = 0; x < w; ++x, dst += 3) {
            const unsigned v = PLReadBE16(src + 2 * x);
            // Five bits for each colour, blue lowest, with the top bit ignored: 0x7C00 comes out
            // as B 0, G 0, R 255.
            dst[0] = Widen5(v & 31);
            dst[1] = Widen5((v >> 5) & 31);
            dst[2] = Widen5((v >> 10) & 31);
        }
        break;
    case Packing::Direct32Unpacked:  // x, R, G, B
        for (int x = 0; x < w; ++x, dst += 3) {
            const uint8_t* p = src + 4 * x;
            dst[0] = p[3], dst[1] = p[2], dst[2] = p[1];
        }
        break;
    case Packing::Direct32Rgb:
        for (int x = 0; x < w; ++x, dst += 3) {
            const uint8_t* p = src + 3 * x;
            dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
        }
        break;
    case Packing::Direct32Planar: {  // planes of (alpha,) red, green, blue
        // Steps over the alpha plane when there is one: w * (4 - 3) bytes, or none with three
        // components.
        const uint8_t* r = src + static_cast<size_t>(w) * (m_Components - 3);
        const uint8_t* g = r + w;
        const uint8_t* b = g + w;
        for (int x = 0; x < w; ++x, dst += 3) dst[0] = b[x], dst[1] = g[x], dst[2] = r[x];
        break;
    }
    }
}

void PLPictDecoder::GetImage(PLBmp& bmp) {
    if (m_UsesJpeg) {
        m_Jpeg.GetImage(bmp);
        return;
    }
    if (m_Format == PLPixelFormat::I8) bmp.AssignPalette(m_Palette.data());
    std::vector<uint8_t> row(std::max(m_DecodedBytes, m_RowBytes));
    Cursor c(m_pData, m_pEnd);
    for (int y = 0; y < m_Height; ++y) {
        if (!m_Packed) {
            StoreRow(bmp, y, c.Take(m_RowBytes));  // ReadHeader checked the size
            continue;
        }
        // Has to use the same width rule as the check in ReadBitsOpcode, or the two walks would
        // part.
        const size_t packedBytes = m_RowBytes > 250 ? c.U16() : c.U8();
        const uint8_t* packed = c.Take(packedBytes);
        if (m_Packing == Packing::Direct16) {
            UnpackWords(packed, packedBytes, row.data(), static_cast<size_t>(m_Width));
        } else {
            PLPackBitsReader(packed, packedBytes).Unpack(row.data(), m_DecodedBytes);
        }
        StoreRow(bmp, y, row.data());
    }
}
