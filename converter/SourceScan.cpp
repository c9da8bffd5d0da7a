/*
 * Walks a folder tree depth first and gathers regular files, their identities and any read errors
 * in one SourceScan. A single file given as the source skips the walk and is recorded directly.
 * Errors don't end the scan: a folder or entry that fails is noted and its siblings are still
 * visited.
 */
#include "SourceScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "FileSystem.h"
#include "TemporaryFiles.h"

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

class Scanner {
public:
    Scanner(SourceScan& out, const std::string& destination) : m_Out(out) {
        struct stat st{};
        if (::stat(destination.c_str(), &st) == 0) m_Destination = {st.st_dev, st.st_ino};
    }

    void Folder(const std::string& path, const std::string& relative, const struct stat& self) {
        // Holds only the folders between the source and this one, as each is erased on the way
        // out. A folder met again inside itself is cut off, while one reachable at two separate
        // places is listed at both.
        if (!m_OnPath.insert({self.st_dev, self.st_ino}).second) return;  // a mount loop
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) {
            m_Out.problems.push_back(path + ": " + SystemErrorText(errno));
            m_OnPath.erase({self.st_dev, self.st_ino});
            return;
        }
        std::vector<std::string> names;
        // readdir returns null at the end and on failure alike, so errno must start at 0 to tell
        // them apart. Names read before a failure are still processed.
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        if (errno != 0) m_Out.problems.push_back(path + ": " + SystemErrorText(errno));
        // Closed before descending, so a deep tree doesn't hold one open descriptor per level.
        dir.reset();
        std::sort(names.begin(), names.end());

        for (const std::string& name : names) {
            const std::string child = JoinPath(path, name);
            struct stat st{};
            if (::lstat(child.c_str(), &st) != 0) {
                m_Out.problems.push_back(child + ": " + SystemErrorText(errno));
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                // This overwrites st with the target's data, so a link to a file is recorded under
                // the target's identity.
                if (::stat(child.c_str(), &st) != 0) continue;  // a dangling link
                if (S_ISDIR(st.st_mode)) {
                    m_Out.notFollowed.push_back(child);
                    continue;
                }
            }
            if (S_ISDIR(st.st_mode)) {
                // Compared by identity, so another spelling of the destination path matches too.
                // Only children are tested: a source that is itself the destination is still
                // scanned.
                if (FileIdentity{st.st_dev, st.st_ino} == m_Destination) continue;
                Folder(child, JoinPath(relative, name), st);
            } else if (S_ISREG(st.st_mode) && !IsTemporaryFileName(name)) {
                m_Out.identities.insert({st.st_dev, st.st_ino});
                m_Out.files.push_back({child, relative, name});
            }
        }
        m_OnPath.erase({self.st_dev, self.st_ino});
    }

private:
    SourceScan& m_Out;
    FileIdentity m_Destination{static_cast<dev_t>(-1), static_cast<ino_t>(-1)};
    std::set<FileIdentity> m_OnPath;
};

}  // namespace

SourceScan ScanSource(const std::string& source, const std::string& destination) {
    SourceScan out;
    struct stat st{};
    if (::stat(source.c_str(), &st) != 0) {
        out.problems.push_back(source + ": " + SystemErrorText(errno));
        return out;
    }
    if (S_ISDIR(st.st_mode)) {
        Scanner(out, destination).Folder(source, "", st);
    } else if (S_ISREG(st.st_mode)) {
        out.identities.insert({st.st_dev, st.st_ino});
        out.files.push_back({source, "", NameOf(source)});
    }
    return out;
}
