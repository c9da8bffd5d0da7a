/*
 * Checks three layers that build on one idea of a name or path: listing a folder, reading the
 * attributes of one path, and ordering names. The listing tests create real entries in a
 * ScratchFolder and compare the whole result, so a missing, extra or misplaced entry fails. The
 * attribute and order tests run tables of cases, and the sort key table fixes the exact code
 * points that names are turned into.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectoryListing.h"
#include "FileAttributes.h"
#include "NameOrder.h"
#include "ScratchFolder.h"

using platform::DirectoryEntry;
using platform::ListDirectory;

namespace {

std::vector<std::string> Names(const std::vector<DirectoryEntry>& entries) {
    std::vector<std::string> names;
    for (const DirectoryEntry& e : entries) names.push_back(e.name);
    return names;
}

}  // namespace

TEST(DirectoryListing, ListsEveryEntryButDotAndDotDotInCaseInsensitiveOrder) {
    ScratchFolder folder;
    folder.MakeFolder("beta");
    folder.MakeFolder("Alpha");
    folder.MakeFolder(".hidden");
    folder.MakeFile("Beta.txt");
    folder.MakeFile("alpha.jpg");
    folder.MakeFile("_under");

    const auto entries = ListDirectory(folder.Path());
    ASSERT_TRUE(entries.has_value());
    // Folders and files are mixed, not grouped. Case is folded to lower case, so "_" (5F) comes
    // before "a" (61), and a name that is a prefix of another goes first: "beta" before
    // "beta.txt".
    EXPECT_EQ(Names(*entries), (std::vector<std::string>{".hidden", "_under", "Alpha", "alpha.jpg",
                                                         "beta", "Beta.txt"}));
}

TEST(DirectoryListing, TellsFoldersByStatFollowingLinks) {
    ScratchFolder folder;
    folder.MakeFolder("dir");
    folder.MakeFile("file");
    // The link targets are absolute, so they resolve the same way wherever the link itself lies.
    folder.MakeLink(folder.Path("dir"), "link-to-dir");
    folder.MakeLink(folder.Path("file"), "link-to-file");
    // A link whose target is gone cannot be looked at: it counts as a folder, like the
    // attributes of any path that cannot be read.
    folder.MakeLink(folder.Path("gone"), "link-dangling");

    const auto entries = ListDirectory(folder.Path());
    ASSERT_TRUE(entries.has_value());
    std::vector<std::pair<std::string, bool>> kinds;
    for (const DirectoryEntry& e : *entries) kinds.emplace_back(e.name, e.isDirectory);
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, bool>>{{"dir", true},
                                                                {"file", false},
                                                                {"link-dangling", true},
                                                                {"link-to-dir", true},
                                                                {"link-to-file", false}}));
}

// The result has two distinct empty states: a value holding no entries for a folder that was read,
// and no value when the path could not be opened as a folder.
TEST(DirectoryListing, EmptyFolderIsAnEmptyListingAndAnUnopenableOneIsNone) {
    ScratchFolder folder;
    folder.MakeFolder("empty");
    folder.MakeFile("file");

    const auto empty = ListDirectory(folder.Path("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    for (const std::string& path :
         {folder.Path("missing"), folder.Path("file"), folder.Path("file/below"), std::string()}) {
        EXPECT_FALSE(ListDirectory(path).has_value()) << path;
    }
}

TEST(FileAttributes, ReadsFolderFileAndFailure) {
    ScratchFolder folder;
    folder.MakeFolder("dir");
    folder.MakeFile("file");
    folder.MakeLink(folder.Path("dir"), "link-to-dir");
    folder.MakeLink(folder.Path("gone"), "dangling");

    // A failed read leaves readable false but the directory bit set, so callers that must tell a
    // real folder from a failure have to look at both.
    struct Case {
        std::string path;
        bool readable;
        bool directoryBit;
    };
    const Case cases[] = {
        {folder.Path("dir"), true, true},         {folder.Path("file"), true, false},
        {folder.Path("link-to-dir"), true, true}, {folder.Path("dangling"), false, true},
        {folder.Path("missing"), false, true},    {std::string(), false, true},
    };
    for (const Case& c : cases) {
        const platform::FileAttributes attributes = platform::ReadFileAttributes(c.path);
        EXPECT_EQ(attributes.readable, c.readable) << c.path;
        EXPECT_EQ(attributes.HasDirectoryBit(), c.directoryBit) << c.path;
    }
}

TEST(NameOrder, IgnoresCaseThenOrdersByBytes) {
    struct Case {
        std::string a, b;
        bool aFirst;
    };
    // The folded names decide first and the raw bytes only break ties. "Z" folds to "z" (7A) and
    // so follows "_" (5F), although its own byte 5A is lower. "ça" and "Çb" fold to the same first
    // letter, which leaves "a" against "b" to decide.
    const Case cases[] = {
        {"a", "B", true},
        {"B", "a", false},
        {"A", "a", true},  // equal but for case: byte order, so the order is total
        {"a", "a", false},
        {"_", "a", true},
        {"Z", "_", false},
        {"ab", "abc", true},
        // Folding beyond ASCII: by bytes, "Çb" (C3 87) and "Яb" (D0 AF) come first.
        {"ça", "Çb", true},
        {"яa", "Яb", true},
        // Bytes that are not UTF-8 come after every character.
        {"\xFF", "z", false},
        {"\xF0\x9F\x98\x80", "\xFF", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::NameLessIgnoringCase(c.a, c.b), c.aFirst) << c.a << " vs " << c.b;
    }
}

TEST(NameOrder, SortKeyDecodesStrictUtf8) {
    // One past the last Unicode code point, 10FFFF. An undecodable byte b gets the key 0x110000 +
    // b, so FF becomes 0x1100FF: it sorts after real characters and different bad bytes stay
    // distinct.
    constexpr char32_t invalid = 0x110000;
    struct Case {
        std::string name;
        std::u32string key;
    };
    // A rejected sequence gives one key per byte, not one for the whole. Decoded loosely, C0 AF
    // would be 2F, ED A0 80 would be D800 and F4 90 80 80 would be 110000, just out of range. The
    // last name uses an octal escape because a hex escape would take the following "b" as another
    // digit.
    const Case cases[] = {
        {"AbC", U"abc"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\xC3\x89", U"\u00E9"},                                             // É folds to é
        {"\xE2\x82", {invalid + 0xE2, invalid + 0x82}},                      // cut short
        {"\xC0\xAF", {invalid + 0xC0, invalid + 0xAF}},                      // overlong "/"
        {"\xED\xA0\x80", {invalid + 0xED, invalid + 0xA0, invalid + 0x80}},  // surrogate
        {"\xF4\x90\x80\x80", {invalid + 0xF4, invalid + 0x90, invalid + 0x80, invalid + 0x80}},
        {"a\200b", {U'a', invalid + 0x80, U'b'}},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::NameSortKey(c.name), c.key) << c.name;
}
