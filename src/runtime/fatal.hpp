// The run's end when nothing more can be made: a fixed report, and what
// every report needs, a standard handle of this process's own to write to.
#pragma once

#include <cstddef>

namespace nvim_here::runtime {

// The standard handle `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) when it
// is one of this process's, and so one it can write to or lend; otherwise
// nullptr. A parent may pass values that are no handles of this process
// (handles it did not let the launcher inherit); such a value names nothing,
// or the next handle the launcher opens, so standard handles must be read
// before the launcher opens anything of its own.
void* usable_standard_handle(unsigned long which);

// Writes all of `bytes` unless the handle stops taking them: a pipe may take
// a long write in parts.
void write_bytes(void* out, const char* bytes, std::size_t size);

// Ends the process with exit status 2 after writing "panic: <what>" to
// standard error; it allocates nothing, for when memory has run out or the
// heap has gone wrong.
[[noreturn]] void end_with_fixed_report(const char* what);

}  // namespace nvim_here::runtime
