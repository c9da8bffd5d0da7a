/*
 * Asks the system about a path or directory entry and reduces the answer to two flags.
 */
#include "FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

FileAttributes FromStat(int result, const struct stat& info) {
    // After a failure info says nothing, so both flags stay false.
    if (result != 0) return {};
    return {.readable = true, .directory = S_ISDIR(info.st_mode)};
}

}  // namespace

FileAttributes ReadFileAttributes(const std::string& path) {
    struct stat info {};
    return FromStat(::stat(path.c_str(), &info), info);
}

FileAttributes ReadFileAttributesAt(int directoryFd, const char* name) {
    struct stat info {};
    return FromStat(::fstatat(directoryFd, name, &info, 0), info);
}

}  // namespace platform
