#include "runtime/fatal.hpp"

#include <windows.h>

#include <string_view>

namespace nvim_here::runtime {

void* usable_standard_handle(unsigned long which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  // A value that the parent passed without letting this process inherit it
  // is none: GetFileType then fails, where a handle of a kind it does not
  // know gives FILE_TYPE_UNKNOWN with NO_ERROR.
  SetLastError(NO_ERROR);
  const bool is_own = GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  return is_own ? handle : nullptr;
}

void write_bytes(void* out, const char* bytes, std::size_t size) {
  DWORD written = 0;
  while (size > 0 && WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr) &&
         written > 0) {
    bytes += written;
    size -= written;
  }
}

void end_with_fixed_report(const char* what) {
  if (void* error = usable_standard_handle(STD_ERROR_HANDLE)) {
    for (std::string_view part :
         {"panic: ", what, "\n\nraised in the C++ runtime: no call stack\n"}) {
      write_bytes(error, part.data(), part.size());
    }
  }
  ExitProcess(2);
}

}  // namespace nvim_here::runtime
