/* The floor for a launcher without a C runtime: its own entry, KERNEL32
   alone; it starts the editor with inherited handles, waits for it and
   passes on its exit code. Nothing else. */
#include <windows.h>

__declspec(noreturn) void bare_entry(void) {
  wchar_t application[] = L"C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe";
  wchar_t command_line[] = L"C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe .";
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
