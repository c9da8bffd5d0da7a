/*
 * Reads the merged image of a Photoshop document into a bitmap that is already allocated.
 * ReadHeader takes the file's sections strictly in order, since the place of each follows from the
 * lengths before it, and settles format, palette and channel count. It also checks that the image
 * data is large enough for that size. GetImage then walks the planar data channel by channel, and
 * StoreChannelRow puts each row's samples into the interleaved output. The two share their state
 * through the members, so ReadHeader has to succeed first.
 */
#include "PLPSDDecoder.h"

#include <cstring>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"
#include "PLPackBits.h"

namespace {

constexpr size_t kHeaderBytes = 26;
constexpr uint16_t kResolutionResource = 0x03ED;

enum : uint16_t { kBitmap = 0, kGrayscale = 1, kIndexed = 2, kRgb = 3 };

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}
[[noreturn]] void Unsupported(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, what);
}

// A section that starts with its 32-bit big-endian length.
const uint8_t* ReadSection(PLDataSource& source, size_t* size) {
    *size = PLReadBE32(source.ReadNBytes(4));
    // Reading a section also moves the source past it, so a section has to be read even when its
    // bytes are not used.
    return source.ReadNBytes(*size);
}

}  // namespace

void PLPSDDecoder::Close() noexcept {
    m_pData = nullptr;
    m_DataBytes = 0;
}

PLBmpInfo PLPSDDecoder::ReadHeader(PLDataSource& source) {
    const uint8_t* h = source.ReadNBytes(kHeaderBytes);
    if (std::memcmp(h, "8BPS", 4) != 0) {
        raiseError(PL_ERR_WRONG_SIGNATURE, "This isn't a PSD file.");
    }
    const uint16_t version = PLReadBE16(h + 4);
    if (version == 2) Unsupported("Large PSD documents are not supported.");
    if (version != 1) Malformed("Unknown PSD version.");
    m_FileChannels = PLReadBE16(h + 12);
    const uint32_t height = PLReadBE32(h + 14);
    const uint32_t width = PLReadBE32(h + 18);
    m_Depth = PLReadBE16(h + 22);
    m_Mode = PLReadBE16(h + 24);
    if (m_FileChannels < 1 || m_FileChannels > 56) Malformed("PSD channel count out of range.");
    if (width == 0 || height == 0) Malformed("The PSD image has no pixels.");
    if (width > 300000 || height > 300000) PLThrowOutOfMemory();  // beyond even version 2
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);

    switch (m_Mode) {
    case kBitmap:
        if (m_Depth != 1) Malformed("PSD bitmap mode needs 1 bit per sample.");
        m_Channels = 1;
        m_Format = PLPixelFormat::I8;
        // Entries from 1 up stay black; StoreChannelRow writes only the indices 0 and 1 in this
        // mode.
        m_Palette.fill(PLPixel32(0, 0, 0, 255));
        m_Palette[0] = PLPixel32(255, 255, 255, 255);  // a set bit is black
        break;
    case kGrayscale:
        // Channels after the second are ignored, so a grey file with five channels still gives
        // grey and alpha.
        m_Channels = m_FileChannels >= 2 ? 2 : 1;
        m_Format = m_Channels == 2 ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::L8;
        break;
    case kIndexed:
        m_Channels = 1;
        m_Format = PLPixelFormat::I8;
        break;
    case kRgb:
        if (m_FileChannels < 3) Malformed("A PSD RGB image needs three channels.");
        m_Channels = m_FileChannels >= 4 ? 4 : 3;
        m_Format = m_Channels == 4 ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::R8G8B8;
        break;
    default:
        Unsupported("This PSD color mode is not supported.");
    }
    if (m_Mode != kBitmap && m_Depth != 8 && m_Depth != 16) {
        Unsupported(m_Depth == 32 ? "32-bit PSD files are not supported."
                                  : "Unknown PSD sample depth.");
    }
    if (m_Mode == kIndexed && m_Depth != 8) Malformed("Indexed PSD files have 8-bit samples.");

    size_t size = 0;
    const uint8_t* modeData = ReadSection(source, &size);
    if (m_Mode == kIndexed) {
        // The table is 256 reds, then 256 greens, then 256 blues, so entry 5 comes from bytes 5,
        // 261 and 517.
        if (size < 768) Malformed("The PSD colour table is incomplete.");
        for (int i = 0; i < 256; ++i) {
            m_Palette[i] = PLPixel32(modeData[i], modeData[256 + i], modeData[512 + i], 255);
        }
    }
    const uint8_t* resources = ReadSection(source, &size);
    ReadResolution(resources, size);
    ReadSection(source, &size);  // layers and masks: only the merged image is read

    CheckBitmapSize(m_Width, m_Height, m_Format);
    const uint16_t compression = PLReadBE16(source.ReadNBytes(2));
    if (compression > 1) Unsupported("ZIP-compressed PSD files are not supported.");
    m_Rle = compression == 1;
    m_pData = source.GetBufferPtr();
    m_DataBytes = source.GetRemaining();

    // The smallest image data the file can hold: the row byte counts of PackBits data, or
    // every sample of raw data. Refuse what is not there before allocating.
    const uint64_t rows = uint64_t{height} * m_FileChannels;
    const uint64_t rowBytes = PLUnpaddedRowBytes(m_Width, m_Depth);
    // Raw data needs only the channels taken: 100 x 50 pixels of 8-bit RGB need 3 * 50 * 100 =
    // 15000 bytes, even if the file declares more channels.
    const uint64_t needed = m_Rle ? rows * 2 : uint64_t{height} * m_Channels * rowBytes;
    // For PackBits data, passing this proves that the table of row counts is complete, so the loop
    // below can read it without a check of its own.
    if (needed > m_DataBytes) raiseEndOfFile();
    if (m_Rle) {
        // Every row read must hold what PackBits needs for it (two bytes per 128 at best), and
        // the rows must lie within the file.
        const uint64_t leastPacked = (rowBytes + 127) / 128 * 2;
        // Packed rows begin after the counts of all the file's channels, not only of those taken.
        // With 5 channels of 50 rows the first one is at byte 500.
        uint64_t offset = rows * 2;
        for (uint64_t row = 0; row < uint64_t{height} * m_Channels; ++row) {
            const uint64_t packed = PLReadBE16(m_pData + 2 * row);
            offset += packed;
            // A row of 300 bytes needs at least three runs, thus (300 + 127) / 128 * 2 = 6 packed
            // bytes.
            if (packed < leastPacked || offset > m_DataBytes) raiseEndOfFile();
        }
    }
    return PLBmpInfo({m_Width, m_Height}, m_Resolution, m_Format);
}

void PLPSDDecoder::ReadResolution(const uint8_t* p, size_t size) {
    // Resource blocks: "8BIM", id, a padded Pascal name, then a padded, length-prefixed body.
    size_t at = 0;
    // The offset never exceeds size here, so the unsigned subtraction cannot wrap. The smallest
    // block is 12 bytes: signature 4, id 2, empty name 2, length 4.
    while (size - at >= 12 && std::memcmp(p + at, "8BIM", 4) == 0) {
        const uint16_t id = PLReadBE16(p + at + 4);
        // The length byte and the name are padded together to an even size: an empty name takes 2
        // bytes, one of 4 letters takes 6.
        size_t nameBytes = (1 + size_t{p[at + 6]} + 1) & ~size_t{1};
        if (size - at - 6 < nameBytes + 4) return;
        const size_t body = at + 6 + nameBytes + 4;
        const size_t bodyBytes = PLReadBE32(p + body - 4);
        // A block that does not fit ends the search quietly, since the image can be read without a
        // resolution.
        if (bodyBytes > size - body) return;
        if (id == kResolutionResource && bodyBytes >= 16) {
            // Fixed 16.16 pixels per inch, horizontal then vertical (each with unit words).
            const double x = PLReadBE32(p + body) / 65536.0;
            const double y = PLReadBE32(p + body + 8) / 65536.0;
            m_Resolution = {PLDotsPerInch(x, 1.0), PLDotsPerInch(y, 1.0)};
            return;
        }
        at = body + ((bodyBytes + 1) & ~size_t{1});
        // The pad byte after an odd body may lie past the end, and size - at would then wrap.
        if (at > size) return;
    }
}

void PLPSDDecoder::StoreChannelRow(PLBmp& bmp, int channel, int y, const uint8_t* src) const {
    uint8_t* row = bmp.Rows()[y];
    const int w = m_Width;
    if (m_Mode == kBitmap) {
        // The leftmost pixel is the top bit: x = 10 reads bit 5 of src[1].
        for (int x = 0; x < w; ++x) row[x] = (src[x / 8] >> (7 - x % 8)) & 1;
        return;
    }
    const auto sample = [&](int x) -> uint8_t {
        if (m_Depth == 8) return src[x];
        const uint32_t v = PLReadBE16(src + 2 * x);
        // Rounds to the nearest 8-bit value: 65535 gives 255 and 32768 gives 128. The largest
        // product still fits in 32 bits.
        return static_cast<uint8_t>((v * 255 + 32767) / 65535);
    };
    const int outBytes = m_Format.BitsPerPixel() / 8;
    if (outBytes == 1) {
        for (int x = 0; x < w; ++x) row[x] = sample(x);
        return;
    }
    if (m_Mode == kGrayscale) {  // grey and alpha into B, G, R and A
        if (channel == 0) {
            for (int x = 0; x < w; ++x) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = sample(x);
        } else {
            for (int x = 0; x < w; ++x) row[4 * x + 3] = sample(x);
        }
        return;
    }
    static constexpr int kChannelByte[4] = {2, 1, 0, 3};  // R, G, B, A into B, G, R, A
    uint8_t* d = row + kChannelByte[channel];
    for (int x = 0; x < w; ++x, d += outBytes) *d = sample(x);
}

void PLPSDDecoder::GetImage(PLBmp& bmp) {
    if (m_Format == PLPixelFormat::I8) bmp.AssignPalette(m_Palette.data());
    const size_t rowBytes = PLUnpaddedRowBytes(m_Width, m_Depth);
    std::vector<uint8_t> row(rowBytes);
    if (!m_Rle) {
        // Planar: every row of channel 0, then of channel 1, ... (ReadHeader checked the size).
        for (int c = 0; c < m_Channels; ++c) {
            for (int y = 0; y < m_Height; ++y) {
                const uint8_t* src = m_pData + (static_cast<size_t>(c) * m_Height + y) * rowBytes;
                StoreChannelRow(bmp, c, y, src);
            }
        }
        return;
    }
    // PackBits: a table of 16-bit packed sizes for every row of every channel, then the rows.
    const size_t rows = static_cast<size_t>(m_FileChannels) * m_Height;
    const uint8_t* counts = m_pData;
    size_t offset = rows * 2;
    for (int c = 0; c < m_Channels; ++c) {
        for (int y = 0; y < m_Height; ++y) {
            // The table runs by channel and then by row, as the packed rows do, so offset has to
            // grow in step with it; leaving out a row would misplace all that follow.
            const size_t packed = PLReadBE16(counts + 2 * (static_cast<size_t>(c) * m_Height + y));
            if (offset > m_DataBytes || packed > m_DataBytes - offset) raiseEndOfFile();
            // Each row gets its own reader, so no run carries over from one row to the next.
            PLPackBitsReader reader(m_pData + offset, packed);
            reader.Unpack(row.data(), rowBytes);
            StoreChannelRow(bmp, c, y, row.data());
            offset += packed;
        }
    }
}
