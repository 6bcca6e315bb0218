// The launcher has no C++ runtime library and no exceptions: it has nothing
// to recover from, and the exception machinery would be most of its size.
// This file gives the standard library's headers what they call in their
// place: memory from the Windows heap, and endings for the paths that would
// throw, so that running out of memory or a broken container limit still
// ends the run the launcher's way: a report and exit status 2. (The texts
// that the library hands to those paths are left unread: the fixed report
// says what kind of failure it was, and the texts then drop out of the
// build.)
#include <cstddef>
#include <new>

#include "runtime/fixed_report.hpp"
#include "runtime/heap.hpp"

namespace {

[[noreturn]] void out_of_memory() {
  nvim_here::runtime::end_with_fixed_report("out of memory");
}

void* allocate(std::size_t size) {
  if (void* memory = nvim_here::runtime::allocate(size == 0 ? 1 : size)) return memory;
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
  nvim_here::runtime::release(memory);
}
void operator delete[](void* memory) noexcept {
  nvim_here::runtime::release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  nvim_here::runtime::release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  nvim_here::runtime::release(memory);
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
  nvim_here::runtime::end_with_fixed_report("call of an empty function");
}
// A container asked to grow beyond what any memory could hold.
void __throw_length_error(const char*) {
  out_of_memory();
}
void __throw_logic_error(const char*) {
  nvim_here::runtime::end_with_fixed_report("logic error");
}
void __throw_out_of_range(const char*) {
  nvim_here::runtime::end_with_fixed_report("position out of range");
}
void __throw_out_of_range_fmt(const char*, ...) {
  nvim_here::runtime::end_with_fixed_report("position out of range");
}
void __throw_invalid_argument(const char*) {
  nvim_here::runtime::end_with_fixed_report("invalid argument");
}
}  // namespace std
