// The report that ends a run that failed.
#pragma once

#include <cstdint>

#include "rules/failure.hpp"
#include "rules/text.hpp"

namespace nvim_here::win32 {

// Ends the run with the report of `failure`, seen `where` the call is: its
// words, where it was seen and the call stack there, written to the standard
// error read at the start; then exit status 2. With no standard error, the
// exit status alone tells.
//
// The stack skips this function's own frame, so it must stay a function of
// its own; and its first frame is the return address of the call, which
// tells the failures apart only while each call is one of its own. Calls
// that end a run may be merged into one by the compiler where they meet in
// one function: so each function that raises does so once (its callers keep
// it out of line), or keeps its calls apart as wait_for_exit_code does.
[[noreturn, gnu::noinline]] void raise(const Failure& failure, const SourceSite& where = {});

// The system's text for an error code: in US English where the system has
// it, else in the system's language, without the line break at its end and
// with any insert ("%1") left as it stands; "winapi error #N" when there is
// none.
Text system_message(std::uint32_t code);

}  // namespace nvim_here::win32
