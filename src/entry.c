/* The launcher's process entry. The launcher has no C runtime: Windows calls
   this directly, and main, which reads no arguments and needs nothing set up,
   runs the whole launch. It is C because C++ may not call main. */
#include <windows.h>

int main(void);

__declspec(noreturn) void process_entry(void) {
  ExitProcess((UINT)main());
}
