/*
 * Gathers small writes in a buffer and puts them into the file at a position the sink keeps
 * itself. Write passes through Flush and WriteAll, and the first error stored in m_Errno turns
 * every later Write, Flush and Seek into a no-op. An encoder must call Finish at the end, or
 * buffered bytes and errors go unnoticed.
 */
#include "PLFileSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "PLTextException.h"

PLFileSink::PLFileSink(int fd, size_t bufferBytes) : m_Fd(fd), m_Capacity(bufferBytes) {
    m_Buffer.reserve(m_Capacity);
}

void PLFileSink::Write(const void* data, size_t bytes) {
    if (m_Errno != 0 || bytes == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    if (m_Buffer.size() + bytes > m_Capacity) {
        // Earlier bytes must reach the file before a large block bypasses the buffer, or the order
        // would change.
        if (!Flush()) return;
        // Large blocks go straight to the file instead of through the buffer.
        if (bytes >= m_Capacity) {
            WriteAll(p, bytes);
            if (m_FilePos > m_FileSize) m_FileSize = m_FilePos;
            return;
        }
    }
    m_Buffer.insert(m_Buffer.end(), p, p + bytes);
}

bool PLFileSink::WriteAll(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        // pwrite may take fewer bytes than asked, so the loop goes on from the advanced position.
        const ssize_t n = ::pwrite(m_Fd, data, bytes, static_cast<off_t>(m_FilePos));
        if (n < 0) {
            if (errno == EINTR) continue;
            m_Errno = errno;
            return false;
        }
        // No progress counts as a full disk; otherwise the loop would never end.
        if (n == 0) {
            m_Errno = ENOSPC;
            return false;
        }
        data += n;
        bytes -= static_cast<size_t>(n);
        m_FilePos += static_cast<uint64_t>(n);
    }
    return true;
}

bool PLFileSink::Flush() {
    if (m_Errno != 0) return false;
    if (m_Buffer.empty()) return true;
    const bool ok = WriteAll(m_Buffer.data(), m_Buffer.size());
    if (m_FilePos > m_FileSize) m_FileSize = m_FilePos;
    if (ok) m_Buffer.clear();
    return ok;
}

bool PLFileSink::Seek(uint64_t offset) {
    // The buffered bytes belong at the old position, so they go out before it moves.
    if (!Flush()) return false;
    m_FilePos = offset;
    return true;
}

void PLFileSink::Finish() {
    Flush();
    if (m_Errno != 0) {
        char text[256];
        // The GNU strerror_r: thread-safe, returns the text (maybe not in the buffer).
        const char* message = strerror_r(m_Errno, text, sizeof text);
        throw PLTextException(PL_ERR_ACCESS, std::string("Writing failed: ") + message);
    }
}
