/*
 * Finds programs in a list of folders, starts them through posix_spawn with a controlled set of
 * descriptors and signal settings, and tracks a child until its exit status is collected.
 * StartProgram resolves a name with FindProgram and passes the path to StartProcess, which
 * prepares the argument vector, pipes, file actions and attributes before it spawns, so a failure
 * in that preparation leaves no child behind. The resulting ChildProcess owns the pidfd and the
 * reading ends of the pipes. Its waiting all goes through Reap, and m_Ended keeps it from waiting
 * for or signalling a pid that has been collected.
 */
#include "ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "ExecutableFolder.h"

extern char** environ;

namespace platform {

namespace {

// Gives -1 both when the headers lack the system call and when the kernel refuses it, so a missing
// notifier never makes a start fail.
int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    // The descriptor is close-on-exec by definition, so later children never inherit it.
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)pid;
    return -1;
#endif
}

std::string DefaultSearchPath() {
    // The first call only asks for the size, which includes the terminating NUL: "/bin:/usr/bin"
    // has 13 characters, so size is 14 and the string is cut back to 13 below.
    const size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size == 0) return "/usr/bin:/bin";
    std::string path(size, '\0');
    confstr(_CS_PATH, path.data(), size);
    path.resize(size - 1);  // the terminating NUL
    return path;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a program counts. The S_ISREG test is needed
    // because X_OK also succeeds on a folder that may be searched.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Ties the destroy call to a successful init, so early returns need no cleanup. Copying is deleted
// because two owners would destroy the same actions twice.
class SpawnFileActions {
public:
    SpawnFileActions() { m_Ok = posix_spawn_file_actions_init(&m_Actions) == 0; }
    ~SpawnFileActions() {
        if (m_Ok) posix_spawn_file_actions_destroy(&m_Actions);
    }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;

    bool Ok() const { return m_Ok; }
    posix_spawn_file_actions_t* Get() { return &m_Actions; }

private:
    posix_spawn_file_actions_t m_Actions;
    bool m_Ok = false;
};

// Follows the pattern of SpawnFileActions; PrepareAttributes tests Ok before it uses the
// attributes.
class SpawnAttributes {
public:
    SpawnAttributes() { m_Ok = posix_spawnattr_init(&m_Attributes) == 0; }
    ~SpawnAttributes() {
        if (m_Ok) posix_spawnattr_destroy(&m_Attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    bool Ok() const { return m_Ok; }
    posix_spawnattr_t* Get() { return &m_Attributes; }

private:
    posix_spawnattr_t m_Attributes;
    bool m_Ok = false;
};

// A pipe for a child's output: both ends close-on-exec and closed when it goes unless taken,
// the reading end non-blocking, for an event loop that must never wait on it.
class OutputPipe {
public:
    OutputPipe() {
        // pipe2 sets close-on-exec in the same step that creates the ends, so a child started by
        // another thread in between cannot inherit them.
        if (pipe2(m_Ends, O_CLOEXEC) != 0) {
            m_Ends[0] = m_Ends[1] = -1;
            return;
        }
        // O_NONBLOCK is set on the reading end alone. Passed to pipe2 it would cover the writing
        // end too, and the child's writes would fail with EAGAIN whenever the pipe is full.
        const int flags = fcntl(m_Ends[0], F_GETFL);
        if (flags < 0 || fcntl(m_Ends[0], F_SETFL, flags | O_NONBLOCK) != 0) Close();
    }
    ~OutputPipe() { Close(); }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    bool Ok() const { return m_Ends[0] >= 0; }
    int WriteEnd() const { return m_Ends[1]; }
    // Only the child may hold the writing end once it runs, so that the reader sees the end of
    // the stream when the child (and whatever it started) has gone.
    int TakeReadEndClosingWriteEnd() {
        // Leaving -1 behind keeps the destructor from closing the same number again, which may
        // belong to another file by then. The caller now owns the reading end.
        close(std::exchange(m_Ends[1], -1));
        return std::exchange(m_Ends[0], -1);
    }

private:
    void Close() {
        for (int& end : m_Ends) {
            if (end >= 0) close(end);
            end = -1;
        }
    }

    int m_Ends[2] = {-1, -1};
};

// The actions run in the child in the order they are added. Closing everything from descriptor 3
// up has to come last, because the duplications still read from the pipes' original ends.
bool PrepareFileActions(SpawnFileActions& actions, const std::optional<OutputPipe>& stdoutPipe,
                        const std::optional<OutputPipe>& stderrPipe) {
    if (!actions.Ok()) return false;
    // The duplicate in the child loses close-on-exec; both original ends close on exec.
    if (stdoutPipe && posix_spawn_file_actions_adddup2(actions.Get(), stdoutPipe->WriteEnd(),
                                                       STDOUT_FILENO) != 0) {
        return false;
    }
    if (stderrPipe && posix_spawn_file_actions_adddup2(actions.Get(), stderrPipe->WriteEnd(),
                                                       STDERR_FILENO) != 0) {
        return false;
    }
    return posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY,
                                            0) == 0 &&
           // Descriptors this process opened without close-on-exec (its own or a library's)
           // are no business of the child.
           posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1) == 0;
}

bool PrepareAttributes(SpawnAttributes& attributes) {
    // Whatever this process blocks or ignores (a GUI toolkit may ignore SIGPIPE, for one) is
    // not the child's concern: it starts as from a shell.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    sigdelset(&allSignals, SIGKILL);
    sigdelset(&allSignals, SIGSTOP);
    // The two signal sets take effect only because setflags names them. SIGKILL and SIGSTOP were
    // taken out of the second set since their handling cannot be changed.
    return attributes.Ok() && posix_spawnattr_setsigmask(attributes.Get(), &noSignals) == 0 &&
           posix_spawnattr_setsigdefault(attributes.Get(), &allSignals) == 0 &&
           posix_spawnattr_setflags(attributes.Get(),
                                    POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

}  // namespace

ProgramSearch ProgramSearch::ForThisProcess() {
    ProgramSearch search;
    search.ownFolder = ExecutableFolder().value_or(std::string());
    const char* path = getenv("PATH");
    // A PATH that is set but empty gives no folders rather than the default ones. The default path
    // is a temporary that lives until the end of this statement; SplitSearchPath copies the
    // folders out before that.
    search.pathFolders = SplitSearchPath(path ? std::string_view(path) : DefaultSearchPath());
    return search;
}

std::vector<std::string> SplitSearchPath(std::string_view pathList) {
    std::vector<std::string> folders;
    // For "/a::/b:" the passes see "/a", then an empty entry that is skipped, then "/b"; the last
    // colon leaves an empty list, which ends the loop.
    while (!pathList.empty()) {
        const size_t colon = pathList.find(':');
        const std::string_view folder = pathList.substr(0, colon);
        if (!folder.empty()) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        pathList.remove_prefix(colon + 1);
    }
    return folders;
}

std::optional<std::string> FindProgram(std::string_view name, const ProgramSearch& search) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    // Joins folder and name with one slash, so "/usr/bin" and "/usr/bin/" give the same candidate.
    // The empty test must come first, as back() needs a character.
    auto lookIn = [name](const std::string& folder) -> std::optional<std::string> {
        if (folder.empty()) return std::nullopt;
        std::string candidate = folder;
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
        return std::nullopt;
    };
    if (std::optional<std::string> found = lookIn(search.ownFolder)) return found;
    for (const std::string& folder : search.pathFolders) {
        if (std::optional<std::string> found = lookIn(folder)) return found;
    }
    return std::nullopt;
}

// The source ends up with no descriptors and m_Ended true, so its destructor neither closes nor
// waits for what has moved here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_Pid(std::exchange(other.m_Pid, -1)),
      m_Pidfd(std::exchange(other.m_Pidfd, -1)),
      m_Stdout(std::exchange(other.m_Stdout, -1)),
      m_Stderr(std::exchange(other.m_Stderr, -1)),
      m_Ended(std::exchange(other.m_Ended, true)),
      m_Status(std::exchange(other.m_Status, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Must come before the members are overwritten, or the descriptors held so far would leak.
        Release();
        m_Pid = std::exchange(other.m_Pid, -1);
        m_Pidfd = std::exchange(other.m_Pidfd, -1);
        m_Stdout = std::exchange(other.m_Stdout, -1);
        m_Stderr = std::exchange(other.m_Stderr, -1);
        m_Ended = std::exchange(other.m_Ended, true);
        m_Status = std::exchange(other.m_Status, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() { Release(); }

void ChildProcess::Release() {
    // A child that has ended is reaped now; one still running is not waited for.
    if (m_Pid > 0 && !m_Ended) Reap(WNOHANG);
    if (m_Pidfd >= 0) close(m_Pidfd);
    CloseStandardOutput();
    CloseStandardError();
    m_Pid = -1;
    m_Pidfd = -1;
    m_Ended = true;
}

bool ChildProcess::Reap(int options) {
    // This return also protects moved-from objects: their m_Pid is -1, and waitpid(-1) would
    // collect any child of the process. With WNOHANG a running child makes waitpid return 0, which
    // leaves m_Ended false.
    if (m_Ended) return true;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(m_Pid, &status, options);
    } while (result < 0 && errno == EINTR);
    if (result == m_Pid) {
        m_Ended = true;
        m_Status = status;
    } else if (result < 0 && errno == ECHILD) {
        // Someone else collected it, so it has ended all the same; how is not known.
        m_Ended = true;
    }
    return m_Ended;
}

bool ChildProcess::SendSignal(int signal) {
    // kill would take 0 or -1 as a whole group of processes. A child that has exited but is not
    // yet collected still holds its pid, so kill can succeed without effect.
    if (m_Pid <= 0 || m_Ended) return false;
    return kill(m_Pid, signal) == 0;
}

void ChildProcess::CloseStandardOutput() {
    if (m_Stdout >= 0) close(m_Stdout);
    m_Stdout = -1;
}

void ChildProcess::CloseStandardError() {
    if (m_Stderr >= 0) close(m_Stderr);
    m_Stderr = -1;
}

bool ChildProcess::HasEnded() { return Reap(WNOHANG); }

// Nothing here drains the pipes: a child blocked on a full pipe does not end, so the caller must
// read or close piped output first.
void ChildProcess::WaitUntilEnded() { Reap(0); }

std::optional<ChildProcess> StartProcess(const std::string& executablePath,
                                         const std::vector<std::string>& arguments,
                                         const StartOptions& options) {
    if (arguments.empty()) return std::nullopt;
    // The pointers refer to the strings in arguments, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) return std::nullopt;
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::optional<OutputPipe> stdoutPipe;
    std::optional<OutputPipe> stderrPipe;
    if (options.pipeStandardOutput && !stdoutPipe.emplace().Ok()) return std::nullopt;
    if (options.pipeStandardError && !stderrPipe.emplace().Ok()) return std::nullopt;

    SpawnFileActions actions;
    SpawnAttributes attributes;
    if (!PrepareFileActions(actions, stdoutPipe, stderrPipe) || !PrepareAttributes(attributes)) {
        return std::nullopt;
    }

    pid_t pid = -1;
    // glibc reports a failed exec of the child here, so "started" means the program runs.
    if (posix_spawn(&pid, executablePath.c_str(), actions.Get(), attributes.Get(), argv.data(),
                    environ) != 0) {
        return std::nullopt;
    }
    // The parent's writing ends can be closed only after the spawn, since the child duplicates
    // them while it starts.
    const int stdoutFd = stdoutPipe ? stdoutPipe->TakeReadEndClosingWriteEnd() : -1;
    const int stderrFd = stderrPipe ? stderrPipe->TakeReadEndClosingWriteEnd() : -1;
    return ChildProcess(pid, OpenPidfd(pid), stdoutFd, stderrFd);
}

std::optional<ChildProcess> StartProgram(const ProgramSearch& search,
                                         const std::vector<std::string>& arguments,
                                         const StartOptions& options) {
    if (arguments.empty()) return std::nullopt;
    // The first argument serves as the name to look up and stays argv[0], so the program sees the
    // plain name and not the path found.
    const std::optional<std::string> path = FindProgram(arguments.front(), search);
    if (!path) return std::nullopt;
    return StartProcess(*path, arguments, options);
}

}  // namespace platform
