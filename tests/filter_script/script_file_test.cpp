/*
 * Checks how script text is turned into file bytes and back, first in memory and then through real
 * files. Decoding drops one CR before each LF, ends at Ctrl-Z and closes the last line with an LF;
 * encoding puts a CR before each LF and refuses characters above 255. The file tests work in a
 * temporary directory of their own and also cover failures, which are reported as ScriptFileError.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FilterScriptParser.h"
#include "ScriptFile.h"
#include "ScriptText.h"
#include "filter_description.h"
#include "recording_reporter.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Gives each test a fresh directory and removes it with all its contents afterwards, so fixed file
// names cannot clash between tests or parallel runs.
class ScriptFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "script_file_test_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer, and pattern holds the real path only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    fs::path PathOf(const std::string& name) const { return m_Dir / name; }

    fs::path WriteBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. Binary mode keeps the line breaks as given.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return PathOf(name);
    }

    std::string ReadBytes(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_Dir;
};

// Takes the script by value because stripping edits it in place and callers compare their text
// again later.
std::vector<std::string> FiltersOf(std::u16string script) {
    StripScriptText(script);
    FilterChain chain;
    RecordingReporter reporter;
    ParseFilterScript(reporter, script, chain);
    return DescribeChain(chain);
}

// Literals are split after \x1A because a hexadecimal escape would otherwise take in a following
// letter such as A or B. The s suffix keeps the characters after an embedded zero, which a plain
// literal would lose when converted to a string.
TEST(DecodeScriptFileBytes, FollowsTheReadingRules) {
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"A;", u"A;\n"},  // the last line needs no LF
        {"A;\nB;\n", u"A;\nB;\n"},
        {"A;\r\nB;\r\n", u"A;\nB;\n"},  // the CR in front of the LF is dropped
        {"A;\r\r\nB;", u"A;\r\nB;\n"},  // only one of two
        {"\n\r\n", u"\n\n"},            // empty lines stay
        {"A\rB\r", u"A\rB\r\n"},        // a CR alone is a character
        {"A;\x1A"
         "B;",
         u"A;\n"},  // Ctrl-Z ends the text
        {"A;\n\x1A\n", u"A;\n"},
        {"\x1A"
         "A;",
         u""},
        {"\xE9\xFF\x00\t"s, u"\u00E9\u00FF\u0000\t\n"s},  // bytes are the characters 0 to 255
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeScriptFileBytes(c.bytes), c.text) << c.bytes;
}

TEST(EncodeScriptFileBytes, StoresEachCharacterAsOneByteAndLineBreaksAsCrLf) {
    EXPECT_EQ(EncodeScriptFileBytes(u""), "");
    EXPECT_EQ(EncodeScriptFileBytes(u"A;\nB;"), "A;\r\nB;");
    // The CR already in the text is kept and the LF still gets its own, hence two. Decoding drops
    // one of them, so the text comes back unchanged.
    EXPECT_EQ(EncodeScriptFileBytes(u"A;\r\n"), "A;\r\r\n");
    EXPECT_EQ(EncodeScriptFileBytes(u"\u00E9\u00FF\u0000\x1A"s), "\xE9\xFF\x00\x1A"s);
}

TEST(EncodeScriptFileBytes, NamesTheFirstCharacterAboveByteRange) {
    const struct {
        std::u16string text;
        std::string named;
    } cases[] = {
        {u"FILTER_FLIP();\nA\u00E9\u20AC\u0100;", "\"\u20AC\" (U+20AC) in line 2, column 3"},
        {u"\U0001F600x\u0101", "\"\U0001F600\" (U+1F600) in line 1, column 1"},
        {u"ab\xD800", "U+D800 in line 1, column 3"},
    };
    for (const auto& c : cases) {
        try {
            EncodeScriptFileBytes(c.text);
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const ScriptFileError& e) {
            // Looks for a part of the message only, so the wording around it may change.
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

TEST_F(ScriptFileTest, ReadsLineBreaksAndCtrlZAsTheRulesSay) {
    EXPECT_EQ(ReadScriptFile(WriteBytes("lf.fil", "FILTER_FLIP();\nFILTER_ROTATE(1);")),
              u"FILTER_FLIP();\nFILTER_ROTATE(1);\n");
    EXPECT_EQ(ReadScriptFile(WriteBytes("crlf.fil", "FILTER_FLIP();\r\nFILTER_ROTATE(1);\r\n")),
              u"FILTER_FLIP();\nFILTER_ROTATE(1);\n");
    EXPECT_EQ(
        ReadScriptFile(WriteBytes("crcrlf.fil", "FILTER_FLIP();\r\r\nFILTER_ROTATE(1);\r\r\n")),
        u"FILTER_FLIP();\r\nFILTER_ROTATE(1);\r\n");
    EXPECT_EQ(ReadScriptFile(WriteBytes("ctrlz.fil",
                                        "FILTER_FLIP();\r\n\x1A"
                                        "FILTER_ROTATE(1);")),
              u"FILTER_FLIP();\n");
}

// The file is read in pieces: a CR at the end of one piece still pairs with the LF that starts
// the next, and a Ctrl-Z far into the file ends it there.
TEST_F(ScriptFileTest, ReadsAcrossPieces) {
    // Puts the CR at offset 65535 and the LF at 65536, so pieces of 65536 bytes would split the
    // pair.
    std::string bytes(65535, 'x');
    bytes += "\r\nA;" + std::string(100000, 'y') + "\x1A" + "tail";
    const std::u16string text = ReadScriptFile(WriteBytes("long.fil", bytes));
    std::u16string expected(65535, u'x');
    expected += u"\nA;" + std::u16string(100000, u'y') + u"\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ScriptFileTest, WrittenAndReadBackBuildsTheSameFilters) {
    const std::u16string script =
        u"FILTER_CONTRAST(1.5, 300);\nFILTER_ RESIZE( 640 ,\n480 "
        u");\n\nFILTER_FILLRECT(0,0,10,10,256,-1,128);\n"
        u"FILTER_ROTATE(3);";
    const fs::path path = PathOf("saved.fil");
    WriteScriptFile(path, script);
    EXPECT_EQ(ReadBytes(path),
              "FILTER_CONTRAST(1.5, 300);\r\nFILTER_ RESIZE( 640 ,\r\n480 );\r\n\r\n"
              "FILTER_FILLRECT(0,0,10,10,256,-1,128);\r\nFILTER_ROTATE(3);");

    const std::u16string reread = ReadScriptFile(path);
    // Writing adds no line break after the last line, but reading always ends it with one.
    EXPECT_EQ(reread, script + u"\n");
    EXPECT_EQ(FiltersOf(reread), FiltersOf(script));
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_EQ(FiltersOf(reread).size(), 4u);

    // A text that was read with CR LF line breaks keeps its bytes through another save.
    WriteScriptFile(path, u"FILTER_FLIP();\r\n");
    EXPECT_EQ(ReadBytes(path), "FILTER_FLIP();\r\r\n");
    EXPECT_EQ(ReadScriptFile(path), u"FILTER_FLIP();\r\n");
}

TEST_F(ScriptFileTest, AnUnstorableCharacterWritesNothing) {
    // Opening a file for writing normally empties it, so the text has to be encoded successfully
    // before the target is touched. The old content and the absent new file show that order.
    const fs::path existing = WriteBytes("existing.fil", "FILTER_FLIP();");
    EXPECT_THROW(WriteScriptFile(existing, u"FILTER_MIRROR();\u2013"), ScriptFileError);
    EXPECT_EQ(ReadBytes(existing), "FILTER_FLIP();");

    const fs::path fresh = PathOf("fresh.fil");
    EXPECT_THROW(WriteScriptFile(fresh, u"\u0100"), ScriptFileError);
    EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(ScriptFileTest, FilesThatCannotBeReadOrWrittenFail) {
    EXPECT_THROW(ReadScriptFile(PathOf("missing.fil")), ScriptFileError);
    // On Linux a directory can be opened for reading and fails only at the read itself, so a
    // successful open is not enough.
    EXPECT_THROW(ReadScriptFile(m_Dir), ScriptFileError);
    EXPECT_THROW(WriteScriptFile(m_Dir, u"x"), ScriptFileError);
    EXPECT_THROW(WriteScriptFile(PathOf("no/such/folder.fil"), u"x"), ScriptFileError);

    // A FIFO without a writer (or reader) must neither hang nor be taken for a script.
    const fs::path fifo = PathOf("pipe.fil");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(ReadScriptFile(fifo), ScriptFileError);
    EXPECT_THROW(WriteScriptFile(fifo, u"x"), ScriptFileError);

    // That a missing file throws is already checked above; this looks only at the message, which
    // must name the file.
    try {
        ReadScriptFile(PathOf("missing.fil"));
    } catch (const ScriptFileError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.fil"), std::string::npos) << e.what();
    }
}

}  // namespace
