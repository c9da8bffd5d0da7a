#include "PLPnmDecoder.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLErrorCodes.h"

namespace {

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void PLPnmDecoder::Close() noexcept {
    m_p = nullptr;
    m_End = nullptr;
}

void PLPnmDecoder::Malformed(const char* what) const {
    raiseError(PL_ERR_FORMAT_UNKNOWN, std::string(m_FormatName) + " " + what);
}

void PLPnmDecoder::SkipSpaceAndComments() {
    while (m_p != m_End) {
        if (IsSpace(*m_p)) {
            ++m_p;
        } else if (*m_p == '#') {
            while (m_p != m_End && *m_p != '\n' && *m_p != '\r') ++m_p;
        } else {
            return;
        }
    }
}

// A decimal number; values beyond 32 bits saturate (every caller limits them further).
uint32_t PLPnmDecoder::ReadHeaderNumber() {
    SkipSpaceAndComments();
    if (m_p == m_End) raiseEndOfFile();
    if (!IsDigit(*m_p)) Malformed("header is malformed.");
    uint64_t value = 0;
    while (m_p != m_End && IsDigit(*m_p)) {
        value = std::min<uint64_t>(value * 10 + (*m_p++ - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

PLBmpInfo PLPnmDecoder::ReadHeader(PLDataSource& source) {
    m_p = source.GetBufferPtr();
    m_End = m_p + source.GetRemaining();
    if (m_End - m_p < 2) raiseEndOfFile();
    if (m_p[0] != 'P' || (m_p[1] != m_PlainMagic && m_p[1] != m_RawMagic)) {
        raiseError(PL_ERR_WRONG_SIGNATURE, std::string("This isn't a ") + m_FormatName + " file.");
    }
    m_Raw = m_p[1] == m_RawMagic;
    m_p += 2;
    if (m_p != m_End && !IsSpace(*m_p) && *m_p != '#') {
        Malformed("header is malformed.");
    }
    const uint32_t width = ReadHeaderNumber();
    const uint32_t height = ReadHeaderNumber();
    m_MaxVal = ReadHeaderNumber();
    if (width == 0 || height == 0) {
        Malformed("image has no pixels.");
    }
    if (m_MaxVal == 0 || m_MaxVal > 65535) {
        Malformed("maxval is out of range.");
    }
    if (width > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        PLThrowOutOfMemory();
    }
    m_Width = static_cast<int>(width);
    m_Height = static_cast<int>(height);
    const PLPixelFormat& format = m_Channels == 1 ? PLPixelFormat::L8 : PLPixelFormat::R8G8B8;
    CheckBitmapSize(m_Width, m_Height, format);

    // Exactly one whitespace byte separates the header from a raw raster.
    if (m_p == m_End) raiseEndOfFile();
    if (!IsSpace(*m_p)) Malformed("header is malformed.");
    ++m_p;

    // Refuse a raster the file cannot hold before allocating for it: a raw sample takes one or
    // two bytes, a plain one at least a digit and a separator (the last one no separator).
    const uint64_t samples = uint64_t{width} * height * m_Channels;
    const uint64_t available = static_cast<uint64_t>(m_End - m_p);
    const uint64_t needed = m_Raw ? samples * (m_MaxVal > 255 ? 2 : 1) : samples * 2 - 1;
    if (needed > available) raiseEndOfFile();
    return PLBmpInfo({m_Width, m_Height}, {0, 0}, format);
}

uint32_t PLPnmDecoder::ReadPlainSample() {
    SkipSpaceAndComments();
    if (m_p == m_End) raiseEndOfFile();
    if (!IsDigit(*m_p)) Malformed("sample is not a number.");
    uint32_t value = 0;
    while (m_p != m_End && IsDigit(*m_p)) {
        value = std::min<uint32_t>(value * 10 + (*m_p++ - '0'), m_MaxVal);
    }
    return value;
}

void PLPnmDecoder::GetImage(PLBmp& bmp) {
    // Every possible sample scaled to 8 bits, rounded; the table has maxval + 1 entries.
    std::vector<uint8_t> scale(m_MaxVal + 1);
    for (uint32_t v = 0; v <= m_MaxVal; ++v) {
        scale[v] = static_cast<uint8_t>((uint64_t{v} * 255 + m_MaxVal / 2) / m_MaxVal);
    }
    const bool wide = m_MaxVal > 255;
    const size_t rowSamples = static_cast<size_t>(m_Width) * m_Channels;
    for (int y = 0; y < m_Height; ++y) {
        uint8_t* row = bmp.Rows()[y];
        for (size_t i = 0; i < rowSamples; ++i) {
            uint32_t v;
            if (!m_Raw) {
                v = ReadPlainSample();
            } else if (wide) {
                v = (uint32_t{m_p[0]} << 8) | m_p[1];  // ReadHeader checked the raster's size
                m_p += 2;
            } else {
                v = *m_p++;
            }
            // Colour samples come as R, G, B; the bitmap holds B, G, R.
            const size_t at = m_Channels == 3 ? i - i % 3 + (2 - i % 3) : i;
            row[at] = scale[std::min(v, m_MaxVal)];
        }
    }
}
