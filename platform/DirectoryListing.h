#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DirectoryEntry {
    std::string name;  // exactly as the file system stores it (bytes, normally UTF-8)
    // From stat(), which follows symbolic links. An entry whose attributes cannot be read
    // (a dangling link, say) counts as a directory, as FileAttributes::HasDirectoryBit says.
    bool isDirectory = false;
};

// One level of a folder: every entry except "." and "..", hidden (dot) entries included,
// sorted by NameLessIgnoringCase. Returns std::nullopt when the folder cannot be opened
// (missing, not a folder, no permission); an entry that cannot be fetched ends the listing.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);

}  // namespace platform
