#pragma once

#include <string>
#include <string_view>

// The system's text for an errno value (thread-safe).
std::string SystemErrorText(int error);

// Creates the folder and every missing parent (mode 0777 before the umask). Returns 0, or the
// errno of the step that failed; a folder that appears meanwhile is no failure.
int MakeFolders(const std::string& path);

// a + "/" + b, without doubling a separator; either may be empty.
std::string JoinPath(std::string_view a, std::string_view b);

// The folder part of a path ("" for a bare name) and the last part.
std::string ParentOf(std::string_view path);
std::string NameOf(std::string_view path);
