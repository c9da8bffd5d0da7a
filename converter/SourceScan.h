#pragma once

#include <sys/types.h>

#include <compare>
#include <set>
#include <string>
#include <vector>

// A file's identity on its file system: two paths name the same file when these agree.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

struct SourceFile {
    std::string path;            // as found: SOURCE joined with the relative path
    std::string relativeFolder;  // the folder below SOURCE, "" for SOURCE itself
    std::string name;            // the file name
};

struct SourceScan {
    std::vector<SourceFile> files;       // every regular file, in sorted traversal order
    std::set<FileIdentity> identities;   // every source file: outputs never replace one
    std::vector<std::string> problems;   // folders that could not be read: "path: reason"
    std::vector<std::string> notFollowed;  // links to folders, left alone
};

// Lists SOURCE: a single file, or a folder with all its sub-folders. Each folder's entries are
// taken in byte order of their names, a sub-folder's files at its place. Links to folders are
// not followed (links to files are taken); DEST is not entered when it lies inside SOURCE; the
// converter's own temporary files are left out.
SourceScan ScanSource(const std::string& source, const std::string& destination);

