/* The launcher's process entry. The launcher has no C runtime: Windows calls
   this directly, and main, which reads no arguments and needs nothing set up,
   runs the whole launch. It is C because C++ may not call main. */
#include <windows.h>

int main(void);

__declspec(noreturn) void process_entry(void) {
  ExitProcess((UINT)main());
}

/* Windows loads an image at an address of its own choosing (ASLR) only when
   the image carries a base-relocation directory, and refuses one without it
   where ASLR is mandatory. The linker writes that directory only for
   absolute addresses, and the launcher's code holds none: this one pointer
   gives it one. */
__attribute__((used)) void (*const relocation_anchor)(void) = process_entry;
