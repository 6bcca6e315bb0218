// The standard output and error this process was given, read once at the
// start as a C runtime would, and the writes a report makes to standard
// error.
#pragma once

#include <cstddef>

namespace nvim_here::runtime {

// This process's standard output and error, each nullptr where it has none
// that it can use: a value that is no handle of this process's (one the
// parent passed without letting the launcher inherit it) names nothing, or,
// once the launcher has opened handles of its own, one of those.
struct StandardOutputs {
  void* output;
  void* error;
};

// Reads both, and keeps standard error for the reports. The launcher's first
// step: until it has opened something, a value that is no handle of its own
// cannot pass for one.
StandardOutputs read_standard_outputs();

// Standard error as read_standard_outputs found it; nullptr before that, or
// where there is none.
void* standard_error();

// Writes all of `bytes` unless the handle stops taking them: a pipe may take
// a long write in parts.
void write_bytes(void* out, const char* bytes, std::size_t size);

}  // namespace nvim_here::runtime
