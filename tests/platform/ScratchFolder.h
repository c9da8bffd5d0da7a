/*
 * Gives a test its own folder on disk: the constructor makes it, the helpers fill it through
 * relative paths, and the destructor clears it. Tests pass the absolute strings from Path() to the
 * code they check.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// test ends. Paths given to its helpers are relative to it.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // m_Path takes the name only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "pixmill-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        m_Path = pattern;
    }
    ~ScratchFolder() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path() const { return m_Path.string(); }
    std::string Path(const std::string& relative) const { return (m_Path / relative).string(); }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(m_Path / relative);
    }
    void MakeFile(const std::string& relative) const { std::ofstream(m_Path / relative) << "x"; }
    void MakeLink(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, m_Path / relative);
    }
    void Remove(const std::string& relative) const {
        std::filesystem::remove_all(m_Path / relative);
    }

private:
    std::filesystem::path m_Path;
};
