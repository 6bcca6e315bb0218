// What the C runtime's memcpy, memmove, memset, memcmp and strlen do, for
// the launcher, which has no C runtime: the compiler calls those on its own
// (for copies of objects and strings, for zeroing, for the length of a
// literal), and c_names.cpp gives it them on top of these. They are built so
// that the compiler cannot see through their loops and turn them back into
// calls to themselves.
#pragma once

#include <cstddef>

namespace nvim_here::byte_memory {

// Copies `size` bytes; the two ranges must not overlap. Gives `to`.
void* copy(void* to, const void* from, std::size_t size);

// Copies `size` bytes, as if through a buffer of its own: the ranges may
// overlap either way. Gives `to`.
void* move(void* to, const void* from, std::size_t size);

// Sets `size` bytes to `value`. Gives `to`.
void* fill(void* to, unsigned char value, std::size_t size);

// Compares `size` bytes as unsigned numbers: negative, zero or positive as
// `a` is less than, equal to or greater than `b` at the first difference.
int compare(const void* a, const void* b, std::size_t size);

// The number of bytes before the first zero byte.
std::size_t length(const char* text);

}  // namespace nvim_here::byte_memory
