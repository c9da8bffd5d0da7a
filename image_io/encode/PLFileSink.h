#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Buffered writing to an open file descriptor for the encoders. Write failures (a full disk, an
// I/O error) do not throw inside library callbacks: the sink remembers the first error, drops
// later writes, and Finish() turns it into a PLTextException. The sink never closes the fd.
class PLFileSink {
public:
    explicit PLFileSink(int fd, size_t bufferBytes = 256 * 1024);
    PLFileSink(const PLFileSink&) = delete;
    PLFileSink& operator=(const PLFileSink&) = delete;

    void Write(const void* data, size_t bytes);
    void WriteByte(uint8_t value) { Write(&value, 1); }
    // Writes out what is buffered; false after an error.
    bool Flush();
    // Moves the write position (flushes first); false after an error.
    bool Seek(uint64_t offset);
    uint64_t Tell() const { return m_FilePos + m_Buffer.size(); }
    uint64_t Size() const { return m_FileSize > Tell() ? m_FileSize : Tell(); }
    bool Failed() const { return m_Errno != 0; }
    // The errno of the first failed write, 0 if none: lets a caller tell a full disk from
    // other failures without reading the message.
    int Error() const { return m_Errno; }
    int Fd() const { return m_Fd; }

    // Flushes and throws PLTextException (code 4, the system's error text) when any write failed.
    void Finish();

private:
    bool WriteAll(const uint8_t* data, size_t bytes);

    int m_Fd;
    size_t m_Capacity;
    std::vector<uint8_t> m_Buffer;
    uint64_t m_FilePos = 0;   // where the buffer's first byte goes
    uint64_t m_FileSize = 0;  // the largest end written so far
    int m_Errno = 0;
};
