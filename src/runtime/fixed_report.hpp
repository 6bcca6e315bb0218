// The run's end when nothing more can be made: a report of fixed words.
#pragma once

namespace nvim_here::runtime {

// Ends the process with exit status 2 after writing "panic: <what>" to the
// standard error read at the start; it allocates nothing, for when memory
// has run out or the heap has gone wrong.
[[noreturn]] void end_with_fixed_report(const char* what);

}  // namespace nvim_here::runtime
