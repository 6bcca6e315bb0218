// The launcher's only contact with Windows. Each function does one platform
// job and hands back plain values; what to do with them is decided by main
// and the rules in launch_rules.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "launch_rules.hpp"

namespace nvim_here::win32 {

// An error on its way to standard error: its whole report, the error's text
// and where it arose, made when it was raised.
struct Failure {
  Text report;
};

// Where in the source a failure was raised: filled in by the compiler at the
// call that takes it as a default argument. (std::source_location would
// do the same, but the compiler keeps its records in writable data, which
// costs the launcher a section of its own.)
struct SourceSite {
  const char* function = __builtin_FUNCTION();
  const char* file = __builtin_FILE();
  unsigned line = __builtin_LINE();
};

// Records a failure with the call stack at the caller. It skips its own
// frame, so it must stay a function of its own wherever it is called.
[[gnu::noinline]] Failure raise(TextView text, SourceSite where = {});

// Either a value or the failure that prevented it.
template <class Value>
struct Outcome {
  std::optional<Value> value;
  Failure failure;

  Outcome(Value v) : value(std::move(v)) {}      // NOLINT: converting on purpose
  Outcome(Failure f) : failure(std::move(f)) {}  // NOLINT: converting on purpose
  explicit operator bool() const { return value.has_value(); }
};

// Memory for the launcher's own allocations, or nullptr when there is none;
// `release` gives back what `allocate` gave, and takes nullptr.
void* allocate(std::size_t size);
void release(void* memory);

// While one lives, `allocate` takes memory from a heap of its own, which goes
// back to the system whole when it ends: what was prepared under it is then
// held no longer. Everything allocated meanwhile must be gone by then, and
// nothing allocated before may be released meanwhile.
class ScratchHeap {
 public:
  ScratchHeap();
  ScratchHeap(const ScratchHeap&) = delete;
  ScratchHeap& operator=(const ScratchHeap&) = delete;
  ~ScratchHeap();
};

// Writes the failure report to standard error and ends the process with
// exit status 2.
[[noreturn]] void end_with_report(const Failure& failure);

// Ends the process with exit status 2 after writing "panic: <what>" to
// standard error; it allocates nothing, for when memory has run out.
[[noreturn]] void end_with_fixed_report(const char* what);

// The system's text for an error code: in US English where the system has
// it, else in the system's language, without the line break at its end and
// with any insert ("%1") left as it stands; "winapi error #N" when there is
// none.
Text system_message(std::uint32_t code);

// The variable's value, or nullopt when it is not set.
std::optional<Text> environment_variable(const char16_t* name);

// The process's environment as one block of NUL-terminated strings, ending
// with an empty string: the system's copy, held until this ends.
class EnvironmentStrings {
 public:
  EnvironmentStrings();
  EnvironmentStrings(const EnvironmentStrings&) = delete;
  EnvironmentStrings& operator=(const EnvironmentStrings&) = delete;
  ~EnvironmentStrings();

  TextView block() const { return block_; }

 private:
  char16_t* strings_;
  TextView block_;
};

// Upper-cases names with the table Windows itself uses when it compares
// names without regard to case; unit for unit, so that NULs between names
// stay where they are, and surrogates unchanged, as Windows leaves them.
Text fold_names(TextView names);

// The Windows directory, or empty when the system does not say.
Text windows_directory();

// nullopt when `path` is an existing file that is not a directory; otherwise
// why not, in the system's words.
std::optional<Text> why_not_a_file(TextView path);

// The child process, from creation until its end has been seen.
class Child {
 public:
  explicit Child(void* process) : process_(process) {}
  Child(Child&& other) noexcept : process_(std::exchange(other.process_, nullptr)) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child& operator=(Child&&) = delete;
  ~Child();

  // Blocks until the child ends, then gives its exit code.
  Outcome<std::uint32_t> wait_for_exit_code();

 private:
  void* process_;
};

// This process's standard output and error, each nullptr where it has none
// that it can use. A parent may pass values that are no handles of this
// process (handles it did not let the launcher inherit); such a value names
// nothing, or the next handle the launcher opens, so these must be read
// before the launcher opens anything of its own.
struct StandardOutputs {
  void* output;
  void* error;
};
StandardOutputs standard_outputs();

// What to start; the texts are the caller's.
struct ChildCommand {
  const Text& application;  // the file to start
  Text& command_line;       // what the child sees; CreateProcessW may write into it
  const Text& environment;  // a complete UTF-16 environment block
  StandardOutputs outputs;  // the child's; where one is missing, the console or NUL
};

// Starts the child in this console and directory, with "NUL" as its standard
// input and the given standard output and error. It inherits those three
// handles and nothing else.
Outcome<Child> start_child(const ChildCommand& command);

}  // namespace nvim_here::win32
