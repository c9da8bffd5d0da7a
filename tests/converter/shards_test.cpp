#include "Shards.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Shards, NamesThatCanMeetInOneOutputShareAKey) {
    struct Case {
        const char* folder;
        const char* name;
        bool preserve;
        const char* key;
    } cases[] = {
        {"", "a.jpg", true, "/a"},
        {"", "a.png", true, "/a"},
        {"", "a-2.jpg", true, "/a"},    // also a's first rename
        {"", "A-3-2.PNG", true, "/a"},  // a rename of a rename, in another case
        {"", "a", true, "/a"},
        {"", "a-1.jpg", true, "/a-1"},    // renames start at 2
        {"", "a-02.jpg", true, "/a-02"},  // and have no leading zero
        {"", "a-2x.jpg", true, "/a-2x"},
        {"", "-2.png", true, "/"},
        {"", "a.tar.gz", true, "/a.tar"},
        {"Sub/Deeper", "a-10.tif", true, "sub/deeper/a"},
        {"Sub/Deeper", "a-10.tif", false, "a"},  // flattened: every folder meets in DEST
        {"sub", ".profile", false, ".profile"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShareKey({"", c.folder, c.name}, c.preserve), c.key)
            << c.folder << " " << c.name << " " << c.preserve;
    }
}

TEST(Shards, TheHashIsFnv1aSoSharesStayAcrossVersionsAndMachines) {
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Files spread over the shares rather than piling into one.
    std::set<int> used;
    for (int i = 0; i < 100; ++i) {
        const int share = ShareOf({"", "", "p" + std::to_string(i) + ".jpg"}, true, 7);
        ASSERT_GE(share, 1);
        ASSERT_LE(share, 7);
        used.insert(share);
    }
    EXPECT_EQ(used.size(), 7u);
}

}  // namespace
