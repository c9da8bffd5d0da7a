#pragma once

#include <optional>
#include <string>

namespace platform {

// The folder that holds the running program's executable, as an absolute path without a
// trailing slash ("/" for a program in the root folder). Read from the kernel's link to the
// executable, so it does not depend on argv[0], the current folder or the environment.
// std::nullopt when the link cannot be read (no /proc mounted).
std::optional<std::string> ExecutableFolder();

}  // namespace platform
