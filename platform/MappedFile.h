#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A whole regular file mapped read-only into memory. Owns the descriptor and the mapping and
// releases both when closed or destroyed; never copied, only moved.
class MappedFile {
public:
    // Why an open failed. The values are the imaging layer's error codes.
    enum class OpenError : int {
        None = 0,
        NotFound = 3,      // ENOENT, ENOTDIR
        CannotOpen = 4,    // anything else, and every path that is not a regular file
        AccessDenied = 5,  // EACCES, EPERM, or the file could not be mapped (an empty file)
    };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens and maps the file at path (UTF-8 bytes). On failure the object stays closed.
    // Opens with O_NONBLOCK so that a FIFO never blocks; only regular files are mapped.
    OpenError Open(const std::string& path);
    void Close() noexcept;

    bool IsOpen() const { return m_Data != nullptr; }
    const uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    int m_Fd = -1;
};
