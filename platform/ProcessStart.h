#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a program named without a folder is looked for: first the folder of the running
// executable, where the programs of this tool set are installed side by side, then each folder
// of PATH in order.
struct ProgramSearch {
    std::string ownFolder;                 // empty: not searched
    std::vector<std::string> pathFolders;  // searched in order after ownFolder

    // The search of this process: ExecutableFolder(), then the folders of $PATH (or of the
    // system's default path when PATH is not set).
    static ProgramSearch ForThisProcess();
};

// The folders of a PATH-style list, in order. Empty entries, which the shell would read as the
// current folder, are left out: a stray ":" must not make whatever folder the program happens
// to run in a place programs are started from.
std::vector<std::string> SplitSearchPath(std::string_view pathList);

// The full path of the first executable regular file called name in the folders of search, or
// std::nullopt when there is none. Only plain names are looked up: a name that is empty or holds
// a "/" is never found.
std::optional<std::string> FindProgram(std::string_view name, const ProgramSearch& search);

// What a child gets besides its arguments.
struct StartOptions {
    // Its standard output goes into a pipe that the parent reads through
    // ChildProcess::StandardOutput, instead of being shared with the parent.
    bool pipeStandardOutput = false;
    // The same for its standard error, read through ChildProcess::StandardError.
    bool pipeStandardError = false;
};

// A started child process. It is not killed when this object goes: a child still running is
// left to run on its own, and an ended one is reaped.
class ChildProcess {
public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return m_Pid; }

    // A descriptor that polls readable once the child has ended (a pidfd), for an event loop to
    // watch; -1 where the kernel offers none, and then HasEnded must be polled.
    int EndNotifier() const { return m_Pidfd; }

    // Does not block: true once the child has ended, and then its exit status is collected.
    bool HasEnded();

    // Blocks until the child has ended.
    void WaitUntilEnded();

    // How the child ended, as waitpid reports it (WIFEXITED, WTERMSIG ...), once HasEnded or
    // WaitUntilEnded has collected it; std::nullopt before, or when the status was lost.
    std::optional<int> EndStatus() const { return m_Status; }

    // Sends signal to the child while it has not been collected, so that the number can never
    // reach a process that has taken it over since. False when it was not sent.
    bool SendSignal(int signal);

    // The reading end of the pipe the child writes its standard output into, when it was
    // started with StartOptions::pipeStandardOutput: non-blocking and close-on-exec. -1
    // otherwise. It stays open as long as this object, or until CloseStandardOutput.
    int StandardOutput() const { return m_Stdout; }
    void CloseStandardOutput();
    // The same for standard error and StartOptions::pipeStandardError.
    int StandardError() const { return m_Stderr; }
    void CloseStandardError();

private:
    friend std::optional<ChildProcess> StartProcess(const std::string&,
                                                    const std::vector<std::string>&,
                                                    const StartOptions&);
    ChildProcess(pid_t pid, int pidfd, int stdoutFd, int stderrFd)
        : m_Pid(pid), m_Pidfd(pidfd), m_Stdout(stdoutFd), m_Stderr(stderrFd) {}
    bool Reap(int options);
    void Release();

    pid_t m_Pid = -1;
    int m_Pidfd = -1;
    int m_Stdout = -1;
    int m_Stderr = -1;
    bool m_Ended = false;
    std::optional<int> m_Status;
};

// Starts the executable at executablePath with the argument vector arguments, whose first
// element is the program's name as the program sees it (argv[0]). No shell is involved: each
// argument arrives exactly as given, spaces and all. The child gets this process's environment
// and current folder, shares its standard output and error (unless options pipe them), reads its
// standard input from /dev/null, inherits no other descriptor, and starts with default signal
// handling and no blocked signals. std::nullopt when the program cannot be started (not found,
// not executable, a bad interpreter line, no resources) or arguments is empty or holds an
// argument with a NUL byte, which no program could receive intact.
std::optional<ChildProcess> StartProcess(const std::string& executablePath,
                                         const std::vector<std::string>& arguments,
                                         const StartOptions& options = {});

// Looks up arguments[0] with FindProgram and starts it with StartProcess.
std::optional<ChildProcess> StartProgram(const ProgramSearch& search,
                                         const std::vector<std::string>& arguments,
                                         const StartOptions& options = {});

}  // namespace platform
