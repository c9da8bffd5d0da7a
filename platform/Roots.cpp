/*
 * Lists the roots of a folder tree: "/" and the current user's home folder, taken from the
 * password database and normalised first.
 */
#include "Roots.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

// Password entries are small; this bounds the buffer if the database keeps answering ERANGE.
constexpr size_t kMaxPasswordBuffer = size_t{1} << 20;

std::optional<std::string> HomeFolderFromDatabase() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    // A buffer that is too small gives ERANGE and is doubled, 1024 to 2048 and so on, until the
    // entry fits or the bound is reached.
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < kMaxPasswordBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
        // pw_dir points into buffer, so the text is copied out before buffer goes.
        return std::string(found->pw_dir);
    }
}

}  // namespace

std::optional<std::string> HomeFolder() {
    std::optional<std::string> home = HomeFolderFromDatabase();
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    while (home->size() > 1 && home->back() == '/') home->pop_back();
    // "/home/u//" has become "/home/u", while "//" shrinks to "/" and is dropped, which keeps
    // ListRoots from listing it twice.
    if (*home == "/") return std::nullopt;
    return home;
}

std::vector<std::string> ListRoots() {
    std::vector<std::string> roots{"/"};
    if (std::optional<std::string> home = HomeFolder()) roots.push_back(std::move(*home));
    return roots;
}

}  // namespace platform
