// The child's command line.
#pragma once

#include <span>

#include "rules/text.hpp"

namespace nvim_here {

// Joins arguments with single spaces. An argument that is empty or holds a
// space, tab, newline, vertical tab or double quote is quoted so that the C
// runtime and CommandLineToArgvW give it back unchanged; any other argument
// is taken as it stands, backslashes and all.
Text command_line(std::span<const Text> arguments);

}  // namespace nvim_here
