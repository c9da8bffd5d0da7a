/*
 * Checks that the root list starts with "/" and adds the home folder when there is one, and that
 * this folder comes from the user database, not from HOME.
 */
#include "Roots.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

TEST(Roots, FileSystemRootThenHomeFolder) {
    const std::vector<std::string> roots = platform::ListRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");

    const std::optional<std::string> home = platform::HomeFolder();
    if (!home) {
        EXPECT_EQ(roots.size(), 1u);
        return;
    }
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[1], *home);
    ASSERT_GT(home->size(), 1u);
    EXPECT_EQ(home->front(), '/');
    EXPECT_NE(home->back(), '/');

    // Database entries may end in slashes, so they are trimmed before comparing; a lone "/" would
    // stay.
    std::string fromDatabase = getpwuid(getuid())->pw_dir;
    while (fromDatabase.size() > 1 && fromDatabase.back() == '/') fromDatabase.pop_back();
    EXPECT_EQ(*home, fromDatabase);
}

TEST(Roots, HomeFolderIgnoresTheEnvironment) {
    const std::optional<std::string> before = platform::HomeFolder();
    const char* saved = getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv.
    const std::string savedValue = saved ? saved : "";
    setenv("HOME", "/nonexistent/elsewhere", 1);
    const std::optional<std::string> after = platform::HomeFolder();
    // HOME is restored before the check, and a variable that was unset becomes unset again, not
    // empty.
    if (saved) {
        setenv("HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    EXPECT_EQ(before, after);
}
