#include "DirectoryListing.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "FileAttributes.h"
#include "NameOrder.h"

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsDirectory(DIR* dir, const dirent& entry) {
    // The entry type from readdir answers without a further system call; only links and
    // file systems that do not report types need stat().
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return entry.d_type == DT_DIR;
    return ReadFileAttributesAt(dirfd(dir), entry.d_name).HasDirectoryBit();
}

void SortByName(std::vector<DirectoryEntry>& entries) {
    std::vector<std::u32string> keys;
    keys.reserve(entries.size());
    for (const DirectoryEntry& entry : entries) keys.push_back(NameSortKey(entry.name));

    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : entries[a].name < entries[b].name;
    });

    std::vector<DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (size_t index : order) sorted.push_back(std::move(entries[index]));
    entries = std::move(sorted);
}

}  // namespace

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
    // opendir() opens with O_DIRECTORY, so a FIFO or device fails at once instead of blocking.
    const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir) return std::nullopt;

    std::vector<DirectoryEntry> entries;
    while (const dirent* entry = readdir(dir.get())) {
        if (IsDotOrDotDot(entry->d_name)) continue;
        entries.push_back({entry->d_name, IsDirectory(dir.get(), *entry)});
    }
    SortByName(entries);
    return entries;
}

}  // namespace platform
