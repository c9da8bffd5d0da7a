/*
 * Expands PackBits data one run at a time, keeping an unfinished run in members so that the next
 * call can go on with it.
 */
#include "PLPackBits.h"

#include <algorithm>
#include <cstring>

#include "PLPicDecoder.h"

void PLPackBitsReader::Unpack(uint8_t* dst, size_t n) {
    while (n > 0) {
        if (m_Pending == 0) {
            if (m_p == m_End) PLPicDecoder::raiseEndOfFile();
            const int count = static_cast<int8_t>(*m_p++);
            if (count == -128) continue;
            if (count >= 0) {
                m_Literal = true;
                m_Pending = static_cast<size_t>(count) + 1;
            } else {
                if (m_p == m_End) PLPicDecoder::raiseEndOfFile();
                m_Literal = false;
                m_Value = *m_p++;
                // A count of -2 gives three copies, and -127 gives the longest run, 128.
                m_Pending = static_cast<size_t>(1 - count);
            }
        }
        // A run longer than the room left stays in m_Pending for the next call.
        const size_t take = std::min(n, m_Pending);
        if (m_Literal) {
            if (static_cast<size_t>(m_End - m_p) < take) PLPicDecoder::raiseEndOfFile();
            std::memcpy(dst, m_p, take);
            m_p += take;
        } else {
            std::memset(dst, m_Value, take);
        }
        dst += take;
        n -= take;
        m_Pending -= take;
    }
}
