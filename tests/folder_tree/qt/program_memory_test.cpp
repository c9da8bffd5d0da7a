/*
 * Checks a small store of named paths, flags and texts that is kept in a settings file. Values are
 * written, synced and read back through a second object on the same file, damaged files must read
 * as if the values were absent, and ForProgram must choose the right file or return null. Files
 * live in scratch folders, and HOME is redirected where the desktop's own folder would be used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

#include "ProgramMemory.h"
#include "ScratchFolder.h"
#include "TemporaryHome.h"

using namespace std::string_literals;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are in the file before
// anything reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(ProgramMemory, KeepsWhatItWasToldAcrossOpenings) {
    ScratchFolder disk;
    const QString file = QString::fromStdString(disk.Path("memory.conf"));
    // The byte FF is not valid UTF-8, and a comma separates list entries in Qt's INI format; both
    // must come back unchanged.
    const std::string path = "/srv/raw\xFF name, with comma";
    {
        // The inner scope ends this object, so the values below can only come from the file.
        ProgramMemory memory(file);
        memory.SetPath("path", path);
        memory.SetFlag("flag", true);
        memory.SetText("text", "a, b \"quoted\"");
        memory.SetText("gone", "x");
        memory.Remove("gone");
        memory.Sync();
    }
    const ProgramMemory memory(file);
    EXPECT_EQ(memory.Path("path"), path);
    EXPECT_EQ(memory.Flag("flag"), true);
    EXPECT_EQ(memory.Text("text"), QString("a, b \"quoted\""));
    EXPECT_EQ(memory.Text("gone"), std::nullopt);
}

TEST(ProgramMemory, NonsenseReadsAsAbsentAndIsWrittenOver) {
    // Each value fails for its type or content: a relative path, a path with a null byte, "banana"
    // or 1 as a flag, an unquoted comma that makes a list. The s suffix keeps the null bytes of
    // the binary case, which would otherwise end the string early.
    const std::string cases[] = {
        // Values of the wrong kind.
        "[General]\npath=relative/folder\nflag=banana\ntext=a, b\n",
        "[General]\npath=@ByteArray(/a\\0b)\nflag=1\ntext=@ByteArray(abc)\n",
        "[General]\npath=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x3)\nflag=@Point(1 2)\n",
        // Not a settings file at all.
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR[[[=\xff\n=\x01"s,
        "[General\npath=/srv\n",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        ScratchFolder disk;
        const QString file = QString::fromStdString(disk.Path("memory.conf"));
        WriteFile(disk.Path("memory.conf"), bytes);
        {
            ProgramMemory memory(file);
            EXPECT_EQ(memory.Path("path"), std::nullopt);
            EXPECT_EQ(memory.Flag("flag"), std::nullopt);
            EXPECT_EQ(memory.Text("text"), std::nullopt);
            memory.SetText("text", "fresh");
            memory.Sync();
        }
        // A third reading proves that a damaged file does not block later writes.
        EXPECT_EQ(ProgramMemory(file).Text("text"), QString("fresh"));
    }
}

TEST(ProgramMemory, LivesInTheDesktopSettingsFolderUnlessTheRunMayNotRemember) {
    ScratchFolder disk;
    // Declared after disk, so HOME is restored before the scratch folder goes away.
    const TemporaryHome home(disk.Path());
    const std::string expected = disk.Path(".config/Pixmill/Pixmill_Test.conf");

    EXPECT_EQ(ProgramMemory::ForProgram("Pixmill_Test", {"prog", "--no-remember"}), nullptr);
    const std::unique_ptr<ProgramMemory> memory =
        ProgramMemory::ForProgram("Pixmill_Test", {"prog", "other"});
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->FileName().toStdString(), expected);

    // Whatever else holds the name is left alone: reading a FIFO would hang, a folder or a
    // huge file is no settings file of ours.
    disk.MakeFolder(".config/Pixmill");
    // mkfifo fails if the name is taken, so this also shows that opening the memory above created
    // no file.
    ASSERT_EQ(mkfifo(expected.c_str(), 0600), 0);
    EXPECT_EQ(ProgramMemory::ForProgram("Pixmill_Test", {}), nullptr);
    disk.Remove(".config/Pixmill/Pixmill_Test.conf");
    disk.MakeFolder(".config/Pixmill/Pixmill_Test.conf");
    EXPECT_EQ(ProgramMemory::ForProgram("Pixmill_Test", {}), nullptr);
    disk.Remove(".config/Pixmill/Pixmill_Test.conf");
    // Well-formed content of 102,413 bytes, so its size alone is the reason to refuse it.
    WriteFile(expected, "[General]\nx=" + std::string(100 * 1024, 'a') + "\n");
    EXPECT_EQ(ProgramMemory::ForProgram("Pixmill_Test", {}), nullptr);
}
