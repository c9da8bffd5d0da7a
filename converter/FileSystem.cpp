/*
 * Splits and joins path text on "/" alone, and builds missing folders by climbing through ParentOf
 * until an ancestor exists or no parent is left, then making each level on the way back.
 */
#include "FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);  // GNU form: returns the text
}

int MakeFolders(const std::string& path) {
    if (path.empty()) return 0;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::string parent = ParentOf(path);
    // ParentOf("/") is "/" again, so comparing the two ends the climb at the root.
    if (!parent.empty() && parent != path) {
        if (const int err = MakeFolders(parent); err != 0) return err;
    }
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int err = errno;
    // Another worker may make the folder between the stat above and mkdir; EEXIST is success only
    // if a folder stands there, not a file.
    if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return err;
}

std::string JoinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    std::string out(a);
    if (out.back() != '/') out += '/';
    out += b;
    return out;
}

std::string ParentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // "/a" has the root as its parent, not the empty text that means a bare name.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string NameOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
