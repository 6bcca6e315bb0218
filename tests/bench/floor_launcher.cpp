// The floor for any launcher that is a process of its own: start the editor
// with inherited handles, wait for it, pass on its exit code. Nothing else.
#include <windows.h>

#include "editor_path.hpp"

int main() {
  wchar_t application[] = NVIM_HERE_EDITOR_PATH;
  // Unquoted: the floor is timed with a path without spaces.
  wchar_t command_line[] = NVIM_HERE_EDITOR_PATH L" .";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 2;
  GetExitCodeProcess(process.hProcess, &exit_code);
  return static_cast<int>(exit_code);
}
