/*
 * Compares the reported folder with the build's test binary folder, whose symbolic links
 * canonical() resolves first.
 */
#include "ExecutableFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    const std::optional<std::string> folder = platform::ExecutableFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(std::filesystem::path(*folder),
              std::filesystem::canonical(PIXMILL_TEST_BINARY_DIR));
}
