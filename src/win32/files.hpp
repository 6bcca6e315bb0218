// What the launcher asks of the file system.
#pragma once

#include <optional>

#include "rules/resolution.hpp"
#include "rules/text.hpp"

namespace nvim_here::win32 {

// nullopt when `path` is an existing file that is not a directory; otherwise
// why not.
std::optional<NotAFile> why_not_a_file(TextView path);

}  // namespace nvim_here::win32
