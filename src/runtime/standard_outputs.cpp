#include "runtime/standard_outputs.hpp"

#include <windows.h>

namespace nvim_here::runtime {
namespace {

// Constant initialisation: the launcher has no start-up code to run
// constructors, and a report may come before anything else is set up.
HANDLE read_standard_error = nullptr;

HANDLE usable_standard_handle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  // A value that the parent passed without letting this process inherit it
  // is none: GetFileType then fails, where a handle of a kind it does not
  // know gives FILE_TYPE_UNKNOWN with NO_ERROR.
  SetLastError(NO_ERROR);
  const bool is_own = GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  return is_own ? handle : nullptr;
}

}  // namespace

StandardOutputs read_standard_outputs() {
  const StandardOutputs outputs{usable_standard_handle(STD_OUTPUT_HANDLE),
                                usable_standard_handle(STD_ERROR_HANDLE)};
  read_standard_error = outputs.error;
  return outputs;
}

void* standard_error() {
  return read_standard_error;
}

void write_bytes(void* out, const char* bytes, std::size_t size) {
  DWORD written = 0;
  while (size > 0 && WriteFile(out, bytes, static_cast<DWORD>(size), &written, nullptr) &&
         written > 0) {
    bytes += written;
    size -= written;
  }
}

}  // namespace nvim_here::runtime
