// The child's environment block, made from the launcher's own.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "rules/function_ref.hpp"
#include "rules/text.hpp"

namespace nvim_here {

// The entries of a block of NUL-terminated strings that ends with an empty
// string (the form GetEnvironmentStringsW gives).
std::vector<TextView> split_environment_block(TextView block);

// An entry's name: the text before its first '=', where a leading '=' belongs
// to the name ("=C:=C:\\x" is named "=C:", "=x" has an empty name). nullopt
// for an entry with no '=' at all.
std::optional<TextView> environment_name(TextView entry);

// Maps names onto keys that are equal for names the platform treats as the
// same (it ignores case). It is given many names at once, each ended by a
// NUL, and gives back a text of the same length, unit for unit.
using FoldName = FunctionRef<Text(TextView names)>;

// The child's environment block: for each name only its last entry, in the
// input's relative order; entries without '=' unchanged; empty entries
// dropped; "SYSTEMROOT=<windows_directory>" appended when no entry is named
// SYSTEMROOT. Each entry ends with a NUL, and one more NUL ends the block.
Text child_environment_block(std::span<const TextView> entries, FoldName fold_name,
                             TextView windows_directory);

}  // namespace nvim_here
