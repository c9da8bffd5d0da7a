/*
 * Keeps a set of the temporary paths that are still pending, guarded by one mutex together with
 * the stop flag. Create adds a path, and Publish or Discard takes it out. The file operations run
 * under the same lock, so a stop falls before or after a whole create or publish, not in the
 * middle of one.
 */
#include "TemporaryFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileSystem.h"

namespace {
constexpr char kPrefix[] = ".pixmill-";
constexpr char kSuffix[] = ".tmp";
// Each sizeof counts the terminating null, hence the subtractions: 9 + 6 + 4 = 19 characters.
constexpr size_t kNameLength = sizeof kPrefix - 1 + 6 + sizeof kSuffix - 1;
}  // namespace

bool IsTemporaryFileName(const std::string& name) {
    return name.size() == kNameLength && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

TemporaryFiles::TemporaryFiles() {
    // Reading the umask means setting it; this runs before any worker thread exists.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // With a umask of 022 this gives 0644; mkostemps creates files as 0600, so Create applies this
    // mode afterwards.
    m_FileMode = 0666 & ~mask;
}

int TemporaryFiles::Create(const std::string& folder, std::string& path) {
    std::string pattern = JoinPath(folder, std::string(kPrefix) + "XXXXXX" + kSuffix);
    std::lock_guard lock(m_Mutex);
    if (m_Stopped) {
        errno = ECANCELED;
        return -1;
    }
    const int fd = ::mkostemps(pattern.data(), sizeof kSuffix - 1, O_CLOEXEC);
    if (fd < 0) return -1;
    ::fchmod(fd, m_FileMode);
    m_Paths.insert(pattern);
    path = std::move(pattern);
    return fd;
}

int TemporaryFiles::Publish(const std::string& path, const std::string& finalPath, bool replace) {
    std::lock_guard lock(m_Mutex);
    if (m_Stopped) return ECANCELED;
    int result = 0;
    if (replace) {
        if (::rename(path.c_str(), finalPath.c_str()) != 0) result = errno;
    } else {
        // link() never replaces: a file that appeared meanwhile is kept. File systems without
        // hard links get a check and a rename instead.
        if (::link(path.c_str(), finalPath.c_str()) != 0) {
            result = errno;
            struct stat st{};
            // The fallback needs proof that the name is free: lstat must fail with ENOENT. A
            // dangling link counts as taken, and if the fallback doesn't succeed, link's own error
            // is returned.
            if (result != EEXIST && ::lstat(finalPath.c_str(), &st) != 0 && errno == ENOENT &&
                ::rename(path.c_str(), finalPath.c_str()) == 0) {
                result = 0;
            }
        }
        ::unlink(path.c_str());
    }
    if (result != 0 && replace) ::unlink(path.c_str());
    // Forgotten on failure too, so a later Discard of this path does nothing.
    m_Paths.erase(path);
    return result;
}

void TemporaryFiles::Discard(const std::string& path) {
    std::lock_guard lock(m_Mutex);
    if (m_Paths.erase(path) > 0) ::unlink(path.c_str());
}

void TemporaryFiles::RemoveAllAndStop() {
    std::lock_guard lock(m_Mutex);
    m_Stopped = true;
    for (const std::string& path : m_Paths) ::unlink(path.c_str());
    m_Paths.clear();
}
