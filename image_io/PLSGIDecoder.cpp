#include "PLSGIDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

constexpr size_t kHeaderBytes = 512;
constexpr uint16_t kMagic = 474;

[[noreturn]] void Malformed(const char* what) {
    PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, what);
}

}  // namespace

void PLSGIDecoder::Close() noexcept {
    m_pFile = nullptr;
    m_FileBytes = 0;
}

PLBmpInfo PLSGIDecoder::ReadHeader(PLDataSource& source) {
    m_pFile = source.GetBufferPtr();
    m_FileBytes = source.GetRemaining();
    const uint8_t* h = source.ReadNBytes(kHeaderBytes);
    if (PLReadBE16(h) != kMagic) raiseError(PL_ERR_WRONG_SIGNATURE, "This isn't an SGI file.");
    if (h[2] > 1) Malformed("Unknown SGI storage format.");
    m_Rle = h[2] == 1;
    m_BytesPerSample = h[3];
    const uint16_t dimension = PLReadBE16(h + 4);
    m_Width = PLReadBE16(h + 6);
    m_Height = dimension == 1 ? 1 : PLReadBE16(h + 8);
    m_Channels = dimension == 3 ? PLReadBE16(h + 10) : 1;
    const uint32_t colourMap = PLReadBE32(h + 104);
    if (m_BytesPerSample != 1 && m_BytesPerSample != 2) Malformed("Unknown SGI sample size.");
    if (dimension < 1 || dimension > 3) Malformed("Unknown SGI dimension.");
    if (colourMap != 0) {
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, "Only normal SGI images are supported.");
    }
    if (m_Width == 0 || m_Height == 0 || m_Channels == 0) Malformed("The SGI image has no pixels.");
    switch (m_Channels) {
    case 1: m_Format = PLPixelFormat::L8; break;
    case 2: m_Format = PLPixelFormat::A8R8G8B8; break;
    case 3: m_Format = PLPixelFormat::R8G8B8; break;
    case 4: m_Format = PLPixelFormat::A8R8G8B8; break;
    default:
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED,
                   "SGI files of more than 4 channels are not supported.");
    }

    CheckBitmapSize(m_Width, m_Height, m_Format);
    // Verbatim planes, or the tables of row starts and lengths: refuse what is not there.
    const uint64_t rows = uint64_t{static_cast<unsigned>(m_Height)} * m_Channels;
    const uint64_t needed = m_Rle ? rows * 8 : rows * m_Width * m_BytesPerSample;
    if (needed > m_FileBytes - kHeaderBytes) raiseEndOfFile();
    if (m_Rle) {
        // Rows may share their data, but each must start with a count inside the file.
        const uint8_t* starts = m_pFile + kHeaderBytes;
        for (uint64_t row = 0; row < rows; ++row) {
            const uint64_t start = PLReadBE32(starts + 4 * row);
            if (start + m_BytesPerSample > m_FileBytes) raiseEndOfFile();
        }
    }
    return PLBmpInfo({m_Width, m_Height}, {0, 0}, m_Format);
}

// One row of one channel: a count byte (or word), its low 7 bits the length and its high bit
// set for literal samples or clear for one repeated sample; a length of 0 ends the row.
void PLSGIDecoder::UnpackRow(const uint8_t* p, size_t size, uint8_t* dst) const {
    const size_t s = static_cast<size_t>(m_BytesPerSample);
    const size_t rowBytes = static_cast<size_t>(m_Width) * s;
    const uint8_t* const end = p + size;
    size_t filled = 0;
    while (filled < rowBytes) {
        if (static_cast<size_t>(end - p) < s) raiseEndOfFile();
        const unsigned control = s == 1 ? p[0] : PLReadBE16(p);
        p += s;
        const size_t count = (control & 0x7F) * s;
        if (count == 0) break;  // the rest of a short row stays 0
        if (count > rowBytes - filled) Malformed("An SGI run passes the end of its row.");
        if (control & 0x80) {
            if (static_cast<size_t>(end - p) < count) raiseEndOfFile();
            std::memcpy(dst + filled, p, count);
            p += count;
        } else {
            if (static_cast<size_t>(end - p) < s) raiseEndOfFile();
            for (size_t i = 0; i < count; i += s) std::memcpy(dst + filled + i, p, s);
            p += s;
        }
        filled += count;
    }
}

void PLSGIDecoder::StoreChannelRow(PLBmp& bmp, int channel, int y, const uint8_t* src) const {
    uint8_t* row = bmp.Rows()[m_Height - 1 - y];  // row 0 of the file is the bottom one
    const int w = m_Width;
    const auto sample = [&](int x) -> uint8_t {
        if (m_BytesPerSample == 1) return src[x];
        return static_cast<uint8_t>((uint32_t{PLReadBE16(src + 2 * x)} * 255 + 32767) / 65535);
    };
    const int outBytes = m_Format.BitsPerPixel() / 8;
    if (m_Channels == 1) {
        for (int x = 0; x < w; ++x) row[x] = sample(x);
    } else if (m_Channels == 2) {  // grey and alpha into B, G, R and A
        for (int x = 0; x < w; ++x) {
            if (channel == 0) row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = sample(x);
            else row[4 * x + 3] = sample(x);
        }
    } else {
        static constexpr int kChannelByte[4] = {2, 1, 0, 3};  // R, G, B, A into B, G, R, A
        uint8_t* d = row + kChannelByte[channel];
        for (int x = 0; x < w; ++x, d += outBytes) *d = sample(x);
    }
}

void PLSGIDecoder::GetImage(PLBmp& bmp) {
    const size_t rowBytes = static_cast<size_t>(m_Width) * m_BytesPerSample;
    const uint8_t* data = m_pFile + kHeaderBytes;
    std::vector<uint8_t> row(rowBytes);
    for (int c = 0; c < m_Channels; ++c) {
        for (int y = 0; y < m_Height; ++y) {
            const size_t index = static_cast<size_t>(c) * m_Height + y;
            if (!m_Rle) {
                StoreChannelRow(bmp, c, y, data + index * rowBytes);  // size checked
                continue;
            }
            const size_t start = PLReadBE32(data + 4 * index);
            if (start > m_FileBytes) raiseEndOfFile();
            // The length table is not trusted (some writers get it wrong): runs end the row,
            // the file's end is the limit.
            const size_t available = m_FileBytes - start;
            std::fill(row.begin(), row.end(), 0);
            UnpackRow(m_pFile + start, available, row.data());
            StoreChannelRow(bmp, c, y, row.data());
        }
    }
}
