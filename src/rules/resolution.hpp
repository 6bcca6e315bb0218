// Which file to start for the editor's path: PATHEXT's extensions, and the
// order in which files are looked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rules/failure.hpp"
#include "rules/function_ref.hpp"
#include "rules/text.hpp"

namespace nvim_here {

// The extensions that make a file executable, from the value of PATHEXT
// (nullopt when it is unset): lower-cased, split at ';', empty pieces
// dropped, each starting with '.'. Unset or empty gives the system's own
// short list.
std::vector<Text> executable_extensions(std::optional<TextView> pathext);

// Whether the path's extension is one of the list, ignoring case.
bool has_listed_extension(TextView path, std::span<const Text> extensions);

// Why a path names no file to start: it is a directory, or looking it up
// failed with the system's error code.
struct NotAFile {
  bool is_directory = false;
  std::uint32_t error = 0;
};

// Answers for a path whether it names an existing file that is not a
// directory: nullopt when it does, otherwise why not.
using WhyNotAFile = FunctionRef<std::optional<NotAFile>(TextView path)>;

// Picks the file to start for `path`. A path whose extension is listed is
// taken as it is without asking the file system; otherwise the path itself
// and then the path with each listed extension appended are looked for, in
// that order. The failure names the path as written.
Outcome<Text> resolve_executable(TextView path, std::span<const Text> extensions,
                                 WhyNotAFile why_not_a_file);

}  // namespace nvim_here
