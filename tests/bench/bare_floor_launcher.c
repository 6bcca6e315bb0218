/* The floor for a launcher without a C runtime: its own entry, KERNEL32
   alone; it starts the editor with inherited handles, waits for it and
   passes on its exit code. Nothing else. */
#include <windows.h>

#include "editor_path.hpp"

__declspec(noreturn) void bare_entry(void) {
  wchar_t application[] = NVIM_HERE_EDITOR_PATH;
  /* Unquoted: the floor is timed with a path without spaces. */
  wchar_t command_line[] = NVIM_HERE_EDITOR_PATH L" .";
  STARTUPINFOW startup = {.cb = sizeof(startup)};
  PROCESS_INFORMATION process;
  DWORD exit_code = 2;
  if (CreateProcessW(application, command_line, NULL, NULL, TRUE, 0, NULL, NULL, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exit_code);
  }
  ExitProcess(exit_code);
}
