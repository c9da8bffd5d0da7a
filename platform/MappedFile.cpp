/*
 * Maps a whole regular file read-only into memory and owns both the mapping and its descriptor.
 * Open first releases what was held, so a failed Open leaves the object empty; moving hands both
 * over and leaves the source empty.
 */
#include "MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

MappedFile::OpenError ErrorForOpen(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return MappedFile::OpenError::NotFound;
    case EACCES:
    case EPERM:
        return MappedFile::OpenError::AccessDenied;
    default:
        return MappedFile::OpenError::CannotOpen;
    }
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr)),
      m_Size(std::exchange(other.m_Size, 0)),
      m_Fd(std::exchange(other.m_Fd, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_Data = std::exchange(other.m_Data, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
        m_Fd = std::exchange(other.m_Fd, -1);
    }
    return *this;
}

MappedFile::OpenError MappedFile::Open(const std::string& path) {
    Close();
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
        // regular-file check then refuses.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return ErrorForOpen(errno);
    m_Fd = fd;

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return OpenError::CannotOpen;
    }
    // An empty file ends here because mmap refuses a length of zero; it is reported as
    // AccessDenied.
    if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > SIZE_MAX) {
        Close();
        return OpenError::AccessDenied;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        Close();
        return OpenError::AccessDenied;
    }
    ::posix_madvise(data, size, POSIX_MADV_SEQUENTIAL);
    // Set only once the mapping exists, so Close on the earlier error paths closes just the
    // descriptor.
    m_Data = static_cast<const uint8_t*>(data);
    m_Size = size;
    return OpenError::None;
}

void MappedFile::Close() noexcept {
    // Unmapping needs the old size, so the members are reset afterwards; that reset makes a second
    // Close do nothing.
    if (m_Data) ::munmap(const_cast<uint8_t*>(m_Data), m_Size);
    if (m_Fd >= 0) ::close(m_Fd);
    m_Data = nullptr;
    m_Size = 0;
    m_Fd = -1;
}
