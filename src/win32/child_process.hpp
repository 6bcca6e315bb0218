// Starting the editor as a child process, and waiting for its end.
#pragma once

#include <cstdint>

#include "rules/text.hpp"
#include "runtime/standard_outputs.hpp"
#include "win32/handle.hpp"

namespace nvim_here::win32 {

// What to start; the texts are the caller's.
struct ChildCommand {
  const Text& application;           // the file to start
  Text& command_line;                // what the child sees; CreateProcessW may write into it
  const Text& environment;           // a complete UTF-16 environment block
  runtime::StandardOutputs outputs;  // the child's; where one is missing, the console or NUL
};

// Starts the child in this console and directory, with "NUL" as its standard
// input and the given standard output and error, and gives its process
// handle, or ends the run with a report. It inherits those three handles and
// nothing else.
Handle start_child(const ChildCommand& command);

// Blocks until the process ends, then gives its exit code, or ends the run
// with a report; the handle goes with it.
std::uint32_t wait_for_exit_code(Handle process);

}  // namespace nvim_here::win32
