// The launcher is built without C++ exceptions: it has nothing to recover
// from, and the runtime's exception machinery (the unwinder, the verbose
// terminate handler and its demangler) would be most of its size. These
// definitions replace the runtime's throwing paths, so that running out of
// memory or a broken container limit still ends the run the launcher's way:
// a report and exit status 2.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "win32.hpp"

namespace {

[[noreturn]] void out_of_memory() {
  nvim_here::win32::end_with_fixed_report("out of memory");
}

void* allocate(std::size_t size) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  out_of_memory();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

// What the standard library's headers call where they would throw.
namespace std {
void __throw_bad_alloc() {
  out_of_memory();
}
void __throw_bad_array_new_length() {
  out_of_memory();
}
void __throw_bad_function_call() {
  nvim_here::win32::end_with_fixed_report("bad function call");
}
void __throw_length_error(const char* what) {
  nvim_here::win32::end_with_fixed_report(what);
}
void __throw_logic_error(const char* what) {
  nvim_here::win32::end_with_fixed_report(what);
}
void __throw_out_of_range(const char* what) {
  nvim_here::win32::end_with_fixed_report(what);
}
void __throw_out_of_range_fmt(const char* what, ...) {
  nvim_here::win32::end_with_fixed_report(what);
}
void __throw_invalid_argument(const char* what) {
  nvim_here::win32::end_with_fixed_report(what);
}
}  // namespace std
