/*
 * Tests finding a program, starting it and following the child until it ends. Small shell scripts
 * written into a ScratchFolder play the programs; they report what they saw through files or
 * pipes, which the test reads after the child has ended or poll says data is there. Tests that
 * need a child to be still running make its script wait for a file named "release", so the test
 * decides when the child goes on. Those waits are bounded, so a failing test does not hang on
 * them.
 */
#include "ProcessStart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"

using platform::ChildProcess;
using platform::FindProgram;
using platform::ProgramSearch;
using platform::StartProcess;
using Strings = std::vector<std::string>;

namespace {

// The "#!" line lets the kernel run the file directly, and the owner's execute permission is
// needed for that. An empty body gives a program that ends at once with status 0.
void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each value was written followed by a NUL byte.
Strings SplitAtNul(const std::string& text) {
    Strings parts;
    size_t start = 0;
    // Text after the last NUL is dropped, while empty values are kept: "a", NUL, NUL gives "a" and
    // "".
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    return parts;
}

// Polls for about 10 s (400 times 25 ms) before giving up.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 400; ++i) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A script that waits (at most 20 s) until the file "release" exists in folder.
std::string WaitForRelease(const ScratchFolder& folder) {
    return "i=0; while [ ! -e '" + folder.Path("release") +
           "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n";
}

// Throws because the ASSERT macros can only be used in functions returning void; GoogleTest
// reports the exception as a failure of the test.
ChildProcess Start(const std::string& path, const Strings& arguments) {
    std::optional<ChildProcess> child = StartProcess(path, arguments);
    if (!child) throw std::runtime_error("could not start " + path);
    return std::move(*child);
}

}  // namespace

// An empty entry traditionally means the current folder in a search path; here it is dropped, so
// programs are not picked up from wherever the process happens to stand.
TEST(SplitSearchPath, KeepsFoldersInOrderAndDropsEmptyEntries) {
    EXPECT_EQ(platform::SplitSearchPath(""), Strings{});
    EXPECT_EQ(platform::SplitSearchPath("/usr/bin"), (Strings{"/usr/bin"}));
    EXPECT_EQ(platform::SplitSearchPath("/a:/b/:rel"), (Strings{"/a", "/b/", "rel"}));
    EXPECT_EQ(platform::SplitSearchPath(":/a::/b:"), (Strings{"/a", "/b"}));
}

TEST(FindProgram, OwnFolderFirstThenPathInOrder) {
    ScratchFolder disk;
    for (const char* folder : {"own", "one", "two", "three"}) disk.MakeFolder(folder);
    WriteScript(disk.Path("two/tool"), "");
    WriteScript(disk.Path("three/tool"), "");
    // "one" stays empty, so the search must go on past a folder without the program, and "two"
    // must win over "three".
    ProgramSearch search{disk.Path("own"), {disk.Path("one"), disk.Path("two"), disk.Path("three")}};

    EXPECT_EQ(FindProgram("tool", search), disk.Path("two/tool"));
    WriteScript(disk.Path("own/tool"), "");
    EXPECT_EQ(FindProgram("tool", search), disk.Path("own/tool"));
    // A folder given with its trailing slash gets no second one.
    search.ownFolder += '/';
    EXPECT_EQ(FindProgram("tool", search), disk.Path("own/tool"));

    search.ownFolder.clear();
    EXPECT_EQ(FindProgram("tool", search), disk.Path("two/tool"));
    EXPECT_EQ(FindProgram("other", search), std::nullopt);
}

TEST(FindProgram, SkipsWhatCannotRunAndNamesWithAFolder) {
    ScratchFolder disk;
    disk.MakeFolder("plain");
    disk.MakeFile("plain/tool");  // not executable
    // A folder usually has execute permission too, so that check alone would accept this one as a
    // program.
    disk.MakeFolder("folder/tool");
    disk.MakeFolder("good/sub");
    WriteScript(disk.Path("good/tool"), "");
    WriteScript(disk.Path("good/sub/tool"), "");
    const ProgramSearch search{disk.Path("plain"), {disk.Path("folder"), disk.Path("good")}};

    EXPECT_EQ(FindProgram("tool", search), disk.Path("good/tool"));
    // good/sub/tool exists and can run, so simply joining folder and name would find it; the slash
    // in the name is what rules it out.
    EXPECT_EQ(FindProgram("sub/tool", search), std::nullopt);
    EXPECT_EQ(FindProgram("/bin/sh", search), std::nullopt);
    EXPECT_EQ(FindProgram("", search), std::nullopt);
    EXPECT_EQ(FindProgram("..", search), std::nullopt);
}

TEST(StartProcess, PassesEveryArgumentExactlyWithoutAShell) {
    ScratchFolder disk;
    // The shell's printf repeats its format for each argument, so each one ends in a NUL, the one
    // byte an argument cannot contain. Newlines and bytes that are not UTF-8 therefore come back
    // unchanged.
    WriteScript(disk.Path("tool"), "printf '%s\\0' \"$@\" > '" + disk.Path("arguments") + "'\n");
    const Strings arguments{"tool", "My Photos", "", "-nopres", "$HOME", "*", "a;b", "x\ny",
                            "\xff\xfe"};

    ChildProcess child = Start(disk.Path("tool"), arguments);
    child.WaitUntilEnded();
    EXPECT_TRUE(child.HasEnded());
    // "$@" leaves out the program's own name, so the comparison starts at the second argument.
    EXPECT_EQ(SplitAtNul(ReadFile(disk.Path("arguments"))),
              Strings(arguments.begin() + 1, arguments.end()));
}

TEST(StartProcess, ChildGetsNoInputNoStrayDescriptorAndDefaultSignals) {
    ScratchFolder disk;
    // A descriptor of ours without close-on-exec, as a careless library might leave one.
    const int stray = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    constexpr int kStrayFd = 57;
    // dup2 makes a copy without close-on-exec, at a fixed number that the script below can look
    // for.
    ASSERT_EQ(dup2(stray, kStrayFd), kStrayFd);
    close(stray);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, unlike one with a handler, so the child would
    // inherit this unless StartProcess resets it.
    sigaction(SIGPIPE, &ignore, &previous);

    // $$ is the script's own process number, so readlink and grep inspect the shell that was
    // started and not themselves.
    WriteScript(disk.Path("probe"),
                "{ readlink /proc/$$/fd/0; "
                "if [ -e /proc/$$/fd/57 ]; then echo inherited; else echo closed; fi; "
                "grep SigIgn /proc/$$/status; } > '" + disk.Path("report") + "'\n");
    ChildProcess child = Start(disk.Path("probe"), {"probe"});
    child.WaitUntilEnded();
    // Both changes affect the whole test process, so they are undone before any assertion on the
    // report can end the test.
    close(kStrayFd);
    sigaction(SIGPIPE, &previous, nullptr);

    const std::string report = ReadFile(disk.Path("report"));
    EXPECT_EQ(report.substr(0, report.find("SigIgn:")), "/dev/null\nclosed\n");
    // Signals 1 to 31 (bit n-1 stands for signal n); the C library keeps 32 and 33 for itself.
    const size_t mask = report.find("SigIgn:\t");
    ASSERT_NE(mask, std::string::npos);
    // The offset 8 skips "SigIgn:" and the tab. The value is hexadecimal: an ignored SIGPIPE,
    // signal 13, would show as 0x1000.
    EXPECT_EQ(std::stoull(report.substr(mask + 8), nullptr, 16) & 0x7FFFFFFFu, 0u) << report;
}

TEST(StartProcess, FailsWhenTheProgramCannotRun) {
    ScratchFolder disk;
    WriteScript(disk.Path("good"), "");
    // This file exists and may be executed, so the error appears only at exec itself and has to
    // find its way back to the caller.
    std::ofstream(disk.Path("bad-interpreter")) << "#!/nonexistent/interpreter\n";
    std::filesystem::permissions(disk.Path("bad-interpreter"), std::filesystem::perms::owner_all);
    disk.MakeFile("not-executable");

    EXPECT_FALSE(StartProcess(disk.Path("missing"), {"missing"}));
    EXPECT_FALSE(StartProcess(disk.Path("bad-interpreter"), {"bad-interpreter"}));
    EXPECT_FALSE(StartProcess(disk.Path("not-executable"), {"not-executable"}));
    EXPECT_FALSE(StartProcess(disk.Path("good"), {}));
    // The explicit length keeps the NUL inside the string. Exec takes arguments that end at the
    // first NUL, so the child would see just "a"; the start is refused instead.
    EXPECT_FALSE(StartProcess(disk.Path("good"), {"good", std::string("a\0b", 3)}));
}

TEST(StartProgram, LooksTheProgramUpByItsFirstArgument) {
    ScratchFolder disk;
    disk.MakeFolder("own");
    WriteScript(disk.Path("own/tool"), "echo \"$0 $1\" > '" + disk.Path("ran") + "'\n");
    const ProgramSearch search{disk.Path("own"), {}};

    std::optional<ChildProcess> child = platform::StartProgram(search, {"tool", "one"});
    ASSERT_TRUE(child);
    child->WaitUntilEnded();
    // For a script, $0 is the path that was executed, not the first argument "tool", so this shows
    // which file the lookup chose.
    EXPECT_EQ(ReadFile(disk.Path("ran")), disk.Path("own/tool") + " one\n");
    EXPECT_FALSE(platform::StartProgram(search, {"other"}));
    EXPECT_FALSE(platform::StartProgram(search, {}));
}

TEST(ChildProcess, TellsWhenTheChildHasEndedWithoutBlocking) {
    ScratchFolder disk;
    WriteScript(disk.Path("waiter"), WaitForRelease(disk));
    ChildProcess child = Start(disk.Path("waiter"), {"waiter"});

    EXPECT_FALSE(child.HasEnded());
    ASSERT_GE(child.EndNotifier(), 0) << "this kernel offers no pidfd";
    // The notifier becomes readable when the child ends. A timeout of 0 only looks, and 0 ready
    // descriptors means the child is still running.
    pollfd watch{child.EndNotifier(), POLLIN, 0};
    EXPECT_EQ(poll(&watch, 1, 0), 0);

    disk.MakeFile("release");
    EXPECT_EQ(poll(&watch, 1, 20000), 1);
    EXPECT_TRUE(child.HasEnded());
    // Asked twice because an ended child can be collected only once; the answer must hold
    // afterwards.
    EXPECT_TRUE(child.HasEnded());
}

TEST(ChildProcess, LetsARunningChildGoOnWhenDestroyed) {
    ScratchFolder disk;
    // The file "done" appears only if the script outlives its ChildProcess object.
    WriteScript(disk.Path("waiter"), WaitForRelease(disk) + "touch '" + disk.Path("done") + "'\n");
    {
        ChildProcess child = Start(disk.Path("waiter"), {"waiter"});
        // Two objects are destroyed at the end of this block, the moved-from one included, and
        // neither may stop the child.
        ChildProcess moved = std::move(child);
        EXPECT_FALSE(moved.HasEnded());
    }
    disk.MakeFile("release");
    EXPECT_TRUE(WaitForFile(disk.Path("done")));
}

TEST(StartProcess, PipesStandardOutputAndErrorToNonBlockingReadEnds) {
    ScratchFolder disk;
    // The wait between the two lines gives the test a moment when the pipe is open but empty.
    WriteScript(disk.Path("talker"),
                "echo first\necho oops >&2\n" + WaitForRelease(disk) + "echo second\nexit 3\n");
    std::optional<ChildProcess> child =
        StartProcess(disk.Path("talker"), {"talker"}, platform::StartOptions{true, true});
    ASSERT_TRUE(child);
    const int out = child->StandardOutput();
    const int err = child->StandardError();
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    // Close-on-exec is a descriptor flag, read with F_GETFD, whereas O_NONBLOCK is a status flag,
    // read with F_GETFL.
    EXPECT_NE(fcntl(out, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(err, F_GETFL) & O_NONBLOCK, 0);

    auto readSome = [](int out) -> std::string {
        pollfd watch{out, POLLIN, 0};
        // poll also returns 1 when the writer has closed its end, so the end of the output is
        // noticed without waiting for the timeout.
        if (poll(&watch, 1, 20000) != 1) return "(timeout)";
        char buffer[256];
        const ssize_t n = read(out, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "(end)";
    };
    EXPECT_EQ(readSome(out), "first\n");
    EXPECT_EQ(readSome(err), "oops\n");
    // Nothing more yet: the read end never blocks.
    char byte;
    // An open but empty pipe gives -1 with EAGAIN; a closed one would give 0.
    EXPECT_EQ(read(out, &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);

    disk.MakeFile("release");
    EXPECT_EQ(readSome(out), "second\n");
    // The end arrives only once no process holds the write end, so a copy left open in the parent
    // would turn this into a timeout.
    EXPECT_EQ(readSome(out), "(end)");
    EXPECT_EQ(readSome(err), "(end)");
    child->WaitUntilEnded();
    ASSERT_TRUE(child->EndStatus());
    EXPECT_TRUE(WIFEXITED(*child->EndStatus()));
    EXPECT_EQ(WEXITSTATUS(*child->EndStatus()), 3);

    // Without the options the child shares our output and there is nothing to read.
    ChildProcess plain = Start(disk.Path("talker"), {"talker"});
    EXPECT_EQ(plain.StandardOutput(), -1);
    EXPECT_EQ(plain.StandardError(), -1);
    plain.WaitUntilEnded();
}

TEST(ChildProcess, SignalsOnlyAChildNotYetCollected) {
    ScratchFolder disk;
    WriteScript(disk.Path("waiter"), WaitForRelease(disk));
    ChildProcess child = Start(disk.Path("waiter"), {"waiter"});
    EXPECT_EQ(child.EndStatus(), std::nullopt);

    EXPECT_TRUE(child.SendSignal(SIGTERM));
    child.WaitUntilEnded();
    ASSERT_TRUE(child.EndStatus());
    // The script sets no trap, so SIGTERM ends the shell by its default action and the status
    // records a signal instead of an exit code.
    EXPECT_TRUE(WIFSIGNALED(*child.EndStatus()));
    EXPECT_EQ(WTERMSIG(*child.EndStatus()), SIGTERM);
    // Collected: its number may belong to another process by now.
    EXPECT_FALSE(child.SendSignal(SIGTERM));
}
