#pragma once

#include <cstddef>
#include <cstdint>

// PackBits (Apple), also known as ByteRun1 (IFF-85) and used by Photoshop: a signed count byte
// n, then n + 1 literal bytes (n >= 0) or one byte repeated 1 - n times (n < 0, n != -128);
// -128 is a no-op. The reader keeps a run that crosses the end of one Unpack call for the
// next, so streams whose runs cross row ends decode as their writers meant.
class PLPackBitsReader {
public:
    PLPackBitsReader(const uint8_t* data, size_t size) : m_p(data), m_End(data + size) {}

    // Fills n bytes at dst. Throws code 11 when the packed bytes end first.
    void Unpack(uint8_t* dst, size_t n);
    // Bytes of packed data consumed so far (a run's pending bytes count as consumed).
    const uint8_t* Position() const { return m_p; }

private:
    const uint8_t* m_p;
    const uint8_t* m_End;
    size_t m_Pending = 0;  // bytes left of the current run
    bool m_Literal = false;
    uint8_t m_Value = 0;   // the repeated byte of a replicate run
};
