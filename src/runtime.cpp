// The launcher has no C runtime and no C++ exceptions: it has nothing to
// recover from, and the runtimes' start-up and exception machinery would be
// most of its size and time. This file gives the compiler and the standard
// library's headers what they call in their place: memory from the Windows
// heap, the C library's byte functions, and endings for the paths that would throw,
// so that running out of memory or a broken container limit still ends the
// run the launcher's way: a report and exit status 2.
#include <cstddef>
#include <new>

#include "byte_memory.hpp"
#include "win32.hpp"

namespace {

[[noreturn]] void out_of_memory() {
  nvim_here::win32::end_with_fixed_report("out of memory");
}

void* allocate(std::size_t size) {
  if (void* memory = nvim_here::win32::allocate(size == 0 ? 1 : size)) return memory;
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
  nvim_here::win32::release(memory);
}
void operator delete[](void* memory) noexcept {
  nvim_here::win32::release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  nvim_here::win32::release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  nvim_here::win32::release(memory);
}

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
  nvim_here::byte_memory::copy(to, from, size);
  return to;
}
void* memmove(void* to, const void* from, std::size_t size) {
  nvim_here::byte_memory::move(to, from, size);
  return to;
}
void* memset(void* to, int value, std::size_t size) {
  nvim_here::byte_memory::fill(to, static_cast<unsigned char>(value), size);
  return to;
}
int memcmp(const void* a, const void* b, std::size_t size) {
  return nvim_here::byte_memory::compare(a, b, size);
}
std::size_t strlen(const char* text) {
  return nvim_here::byte_memory::length(text);
}

// GCC puts a call to __main, which runs static constructors, at the top of
// main on Windows. The launcher has none, and its build checks that it has
// none, so there is nothing to run.
void __main() {}

}  // extern "C"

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
