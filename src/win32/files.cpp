#include "win32/files.hpp"

#include <windows.h>

#include "win32/wide.hpp"

namespace nvim_here::win32 {

std::optional<NotAFile> why_not_a_file(TextView path) {
  const Text terminated(path);
  DWORD attributes = GetFileAttributesW(wide(terminated));
  if (attributes == INVALID_FILE_ATTRIBUTES) return NotAFile{.error = GetLastError()};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotAFile{.is_directory = true};
  return std::nullopt;
}

}  // namespace nvim_here::win32
