// The one failure of a run: what went wrong, as facts, and the words the
// report puts it in when the run ends. Where it was seen comes from the
// layer that raises it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "rules/function_ref.hpp"
#include "rules/text.hpp"

namespace nvim_here {

// What went wrong.
struct Failure {
  enum class Kind : std::uint8_t {
    editor_failed,     // the editor ended with exit code `code`
    no_file_found,     // neither `subject` nor it with an extension is a file
    look_up_failed,    // `subject` alone was looked for; the system's error `code`
    only_a_directory,  // `subject` alone was looked for, and is a directory
    start_failed,      // starting `subject` failed with the system's error `code`
    wait_failed,       // waiting for the editor failed with the system's error `code`
    exit_code_unread,  // reading its exit code failed with the system's error `code`
  };
  Kind kind;
  std::uint32_t code = 0;
  // The caller's text, not a copy: a failure is reported before the text it
  // names goes.
  TextView subject;
};

// A value, or what went wrong instead.
template <class Value>
struct Outcome {
  std::optional<Value> value;
  Failure failure{};

  Outcome(Value v) : value(std::move(v)) {}  // NOLINT: converting on purpose
  Outcome(Failure f) : failure(f) {}         // NOLINT: converting on purpose
  explicit operator bool() const { return value.has_value(); }
};

// Where in the source a failure was seen: filled in by the compiler at the
// call that takes it as a default argument. (std::source_location would do
// the same, but the compiler keeps its records in writable data, which costs
// the launcher a section of its own.)
struct SourceSite {
  const char* function = __builtin_FUNCTION();
  const char* file = __builtin_FILE();
  unsigned line = __builtin_LINE();
};

// The system's text for an error code, asked for only by the failures whose
// words include it.
using SystemText = FunctionRef<Text(std::uint32_t code)>;

// The error's text, the report's first line after "panic: ".
Text error_text(const Failure& failure, SystemText system_text);

// The report up to its call stack: "panic: <error text>", an empty line,
// where the failure was seen, and the heading of the call stack.
Text report_heading(const Failure& failure, const SourceSite& where, SystemText system_text);

// The call stack's line for a return address `offset` bytes into `module`.
Text stack_frame_line(TextView module, std::uintptr_t offset);

// --- The texts it is made of --------------------------------------------------

// "exit status N": decimal up to 65535, lowercase hexadecimal with 0x above.
Text exit_status_text(std::uint32_t exit_code);

// The path in double quotes with each backslash and double quote escaped.
Text quoted_path(TextView path);

// "exec: <quoted path>: <reason>": no file was found to start.
Text not_found_text(TextView path, TextView reason);

// "fork/exec <application>: <system text>": creating the child failed.
Text start_failed_text(TextView application, TextView system_text);

// "<operation>: <system text>".
Text operation_failed_text(TextView operation, TextView system_text);

// The system's message without the carriage returns and line feeds at its end.
Text trim_line_ends(TextView message);

// Stands in for the system's text when there is none for a code.
Text unknown_error_text(std::uint32_t code);

}  // namespace nvim_here
