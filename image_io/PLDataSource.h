#pragma once

#include <cstddef>
#include <cstdint>

#include "PLObject.h"

// A read-only window on bytes in memory with a read position. Readers never copy the file:
// they look at the bytes at the position and advance past what they consumed.
class PLDataSource : public PLObject {
public:
    PLDataSource() = default;
    PLDataSource(const uint8_t* data, size_t size) { Reset(data, size); }
    ~PLDataSource() override = default;
    PLDataSource(const PLDataSource&) = delete;
    PLDataSource& operator=(const PLDataSource&) = delete;

    // The bytes at the current position; the position does not move.
    const uint8_t* GetBufferPtr() const { return m_pData + m_Pos; }
    size_t GetRemaining() const { return m_Size - m_Pos; }
    size_t GetSize() const { return m_Size; }

    // Advances by n bytes and returns where they start. Throws code 11 when fewer remain.
    const uint8_t* ReadNBytes(size_t n);
    // Ends the readable bytes length bytes after the current position (or leaves the end
    // where it is when fewer remain).
    void LimitRemaining(size_t length);

protected:
    void Reset(const uint8_t* data, size_t size) {
        m_pData = data;
        m_Size = size;
        m_Pos = 0;
    }

private:
    const uint8_t* m_pData = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
};
