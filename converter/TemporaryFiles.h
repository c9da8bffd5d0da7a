#pragma once

#include <sys/types.h>

#include <mutex>
#include <set>
#include <string>

// True for a name the converter gives its temporary files (".pixmill-XXXXXX.tmp").
bool IsTemporaryFileName(const std::string& name);

// The run's temporary outputs. Each output is written to a temporary file in its own folder and
// renamed into place when complete; a signal handler thread can remove every temporary file and
// stop all further creating and publishing, so an interrupted run leaves neither partial outputs
// nor temporary files. All operations are thread-safe. Creating and publishing are virtual so
// that tests can make the destination fail.
class TemporaryFiles {
public:
    TemporaryFiles();
    virtual ~TemporaryFiles() = default;

    // Creates an empty temporary file in folder, with the mode a new file gets under the
    // process's umask. Returns its descriptor and sets path, or returns -1 with errno
    // (ECANCELED after Stop).
    virtual int Create(const std::string& folder, std::string& path);
    // Moves the finished temporary file to finalPath. With replace false an existing file is
    // kept: the result is then EEXIST and the temporary file is removed. Returns 0 or an errno.
    virtual int Publish(const std::string& path, const std::string& finalPath, bool replace);
    // Removes a temporary file that will not be published.
    void Discard(const std::string& path);

    // Removes every temporary file not yet published; Create and Publish fail from now on.
    void RemoveAllAndStop();

private:
    std::mutex m_Mutex;
    std::set<std::string> m_Paths;
    bool m_Stopped = false;
    mode_t m_FileMode;
};
