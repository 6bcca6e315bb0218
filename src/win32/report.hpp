// Failures as the launcher records them when they are seen, and the report
// that ends the run.
#pragma once

#include "rules/failure.hpp"

namespace nvim_here::win32 {

// The failure of `kind`, with `code` and `subject` as Failure tells, and
// where it was seen and the call stack there. It skips its own frame, so it
// must stay a function of its own wherever it is called.
[[gnu::noinline]] Failure raise(Failure::Kind kind, std::uint32_t code = 0, TextView subject = {},
                                SourceSite where = {});

// Puts the failure into words, writes the report to standard error and ends
// the process with exit status 2. With no standard error to write to, the
// exit status alone tells.
[[noreturn]] void end_with_report(const Failure& failure);

}  // namespace nvim_here::win32
