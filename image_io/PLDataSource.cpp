/*
 * Moves the read position and the end of a memory window, with the position never passing the end.
 */
#include "PLDataSource.h"

#include "PLPicDecoder.h"

const uint8_t* PLDataSource::ReadNBytes(size_t n) {
    if (n > GetRemaining()) PLPicDecoder::raiseEndOfFile();
    const uint8_t* start = GetBufferPtr();
    m_Pos += n;
    return start;
}

void PLDataSource::LimitRemaining(size_t length) {
    if (length < GetRemaining()) m_Size = m_Pos + length;
}
