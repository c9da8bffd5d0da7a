#include "ExecutableFolder.h"

#include <unistd.h>

#include <vector>

namespace platform {

namespace {

constexpr size_t kMaxLinkLength = size_t{1} << 16;

std::optional<std::string> ReadLink(const char* link) {
    // readlink does not say how long the target is: grow until it fits with room to spare.
    for (std::vector<char> buffer(256); buffer.size() <= kMaxLinkLength;
         buffer.resize(buffer.size() * 2)) {
        const ssize_t length = readlink(link, buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ExecutableFolder() {
    const std::optional<std::string> executable = ReadLink("/proc/self/exe");
    if (!executable || executable->empty() || executable->front() != '/') return std::nullopt;
    const size_t slash = executable->rfind('/');
    if (slash == 0) return std::string("/");
    return executable->substr(0, slash);
}

}  // namespace platform
