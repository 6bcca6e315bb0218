// What the compiler calls by name without being asked, which the C library
// and the C runtime's start-up would otherwise give: the byte functions, on
// top of byte_memory.cpp, and __main.
#include <cstddef>

#include "runtime/byte_memory.hpp"

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
  return nvim_here::byte_memory::copy(to, from, size);
}
void* memmove(void* to, const void* from, std::size_t size) {
  return nvim_here::byte_memory::move(to, from, size);
}
void* memset(void* to, int value, std::size_t size) {
  return nvim_here::byte_memory::fill(to, static_cast<unsigned char>(value), size);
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
