#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The user's home folder from the password database (never from $HOME, which a caller can
// set to anything), as an absolute path without a trailing slash. std::nullopt when the
// database has no usable entry or the home folder is the file-system root itself.
std::optional<std::string> HomeFolder();

// The roots of a folder tree, in the place drive letters have elsewhere: the file-system root
// "/", then the home folder when there is one. The roots are not accessed here.
std::vector<std::string> ListRoots();

}  // namespace platform
