// The report that ends a run that failed.
#pragma once

#include <cstdint>

#include "rules/failure.hpp"
#include "rules/text.hpp"

namespace nvim_here::win32 {

// Return addresses, innermost first, as the system captures them.
struct CallStack {
  static constexpr std::uint32_t kCapacity = 32;
  void* addresses[kCapacity];
  std::uint16_t depth;
};

// A failure as the launcher records it when it is seen: what went wrong,
// where, and the call stack there.
struct Raised {
  Failure failure;
  SourceSite where;
  CallStack stack;
};

// Records `failure`, seen `where` the call is, with the call stack there.
//
// The stack skips this function's own frame, so it must stay a function of
// its own. Its first frame is the return address of the call, which names
// the line of the call (end_with_report follows on that line) and tells the
// failures apart while each call is one of its own; but calls that end a
// run may be merged into one by the compiler where they meet in one
// function. So each function that raises does so once and is kept out of
// line, or keeps its calls apart as wait_for_exit_code does.
[[gnu::noinline]] Raised raise(const Failure& failure, const SourceSite& where = {});

// Puts the failure into words and writes the report to the standard error
// read at the start, then ends the process with exit status 2. With no
// standard error, the exit status alone tells.
[[noreturn]] void end_with_report(const Raised& raised);

// The system's text for an error code: in US English where the system has
// it, else in the system's language, without the line break at its end and
// with any insert ("%1") left as it stands; "winapi error #N" when there is
// none.
Text system_message(std::uint32_t code);

}  // namespace nvim_here::win32
