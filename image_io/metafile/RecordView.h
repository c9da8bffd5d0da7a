#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PLByteOrder.h"

namespace metafile {

// The bytes of one record. Every read is bounds-checked: a field beyond the record reads as 0,
// and handlers check Has() before they rely on a field.
class RecordView {
public:
    RecordView(const uint8_t* data, size_t size) : m_pData(data), m_Size(size) {}

    size_t Size() const { return m_Size; }
    bool Has(size_t offset, size_t bytes) const {
        return offset <= m_Size && bytes <= m_Size - offset;
    }
    const uint8_t* At(size_t offset) const { return m_pData + offset; }

    uint16_t U16(size_t o) const { return Has(o, 2) ? PLReadLE16(m_pData + o) : 0; }
    int16_t S16(size_t o) const { return static_cast<int16_t>(U16(o)); }
    uint32_t U32(size_t o) const { return Has(o, 4) ? PLReadLE32(m_pData + o) : 0; }
    int32_t S32(size_t o) const { return static_cast<int32_t>(U32(o)); }
    float F32(size_t o) const {
        const uint32_t bits = U32(o);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* m_pData;
    size_t m_Size;
};

}  // namespace metafile
