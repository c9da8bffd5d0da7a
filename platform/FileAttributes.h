#pragma once

#include <string>

namespace platform {

// What the programs ask about a path before they use it: does it exist, and is it a folder.
// Symbolic links are followed, so a link to a folder is a folder.
struct FileAttributes {
    bool readable = false;   // the attributes could be read at all
    bool directory = false;  // meaningful only when readable

    // A path whose attributes cannot be read counts as a folder: callers then never try to
    // open it as a file, and a listing offers it as a folder that simply lists nothing.
    bool HasDirectoryBit() const { return !readable || directory; }
};

FileAttributes ReadFileAttributes(const std::string& path);

// The same for an entry of an open directory, without building its full path.
FileAttributes ReadFileAttributesAt(int directoryFd, const char* name);

}  // namespace platform
