// The launcher's decisions, free of any platform call: which extensions make
// a file executable, which files to look for, the child's environment block,
// its command line and the texts of every failure. Everything is UTF-16,
// unit for unit, because that is what Windows hands over and takes back;
// nothing here re-encodes or validates surrogates.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace nvim_here {

using Text = std::u16string;
using TextView = std::u16string_view;

// Something callable that a rule is handed and calls while it runs, such as
// a look-up in the file system. It refers to the callable and owns nothing,
// so the callable must outlive the call; a std::function would keep a copy,
// which no rule needs, at the price of code to manage it.
template <class Signature>
class FunctionRef;

template <class Result, class... Parameters>
class FunctionRef<Result(Parameters...)> {
 public:
  FunctionRef(Result (*function)(Parameters...))  // NOLINT: converting on purpose
      : target_{.function = function}, call_(&call_function) {}

  template <class Callable>
  requires(std::is_invocable_r_v<Result, Callable&, Parameters...> &&
           !std::is_function_v<std::remove_reference_t<Callable>> &&
           !std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef>)
      FunctionRef(Callable&& callable)  // NOLINT: converting on purpose
      : target_{.object = &callable}, call_(&call_object<std::remove_reference_t<Callable>>) {}

  Result operator()(Parameters... parameters) const {
    return call_(target_, std::forward<Parameters>(parameters)...);
  }

 private:
  union Target {
    Result (*function)(Parameters...);
    const void* object;
  };

  static Result call_function(Target target, Parameters... parameters) {
    return target.function(std::forward<Parameters>(parameters)...);
  }
  template <class Callable>
  static Result call_object(Target target, Parameters... parameters) {
    return (*static_cast<Callable*>(const_cast<void*>(target.object)))(
        std::forward<Parameters>(parameters)...);
  }

  Target target_;
  Result (*call_)(Target, Parameters...);
};

// --- Executable resolution ---------------------------------------------------

// The extensions that make a file executable, from the value of PATHEXT
// (nullopt when it is unset): lower-cased, split at ';', empty pieces
// dropped, each starting with '.'. Unset or empty gives the system's own
// short list.
std::vector<Text> executable_extensions(std::optional<TextView> pathext);

// The extension of the path's last component, from its last '.', or empty.
TextView path_extension(TextView path);

// Whether the path's extension is one of the list, ignoring case.
bool has_listed_extension(TextView path, std::span<const Text> extensions);

// Answers for a path whether it names an existing file that is not a
// directory: nullopt when it does, otherwise why not, as a text.
using WhyNotAFile = FunctionRef<std::optional<Text>(TextView path)>;

struct Resolution {
  bool found = false;
  Text application;  // the file to start, when found
  Text error;        // the failure text, when not
};

// Picks the file to start for `path`. A path whose extension is listed is
// taken as it is without asking the file system; otherwise the path itself
// and then the path with each listed extension appended are looked for, in
// that order.
Resolution resolve_executable(TextView path, std::span<const Text> extensions,
                              WhyNotAFile why_not_a_file);

// --- Environment -------------------------------------------------------------

// The entries of a block of NUL-terminated strings that ends with an empty
// string (the form GetEnvironmentStringsW gives).
std::vector<TextView> split_environment_block(TextView block);

// An entry's name: the text before its first '=', where a leading '=' belongs
// to the name ("=C:=C:\\x" is named "=C:", "=x" has an empty name). nullopt
// for an entry with no '=' at all.
std::optional<TextView> environment_name(TextView entry);

// Maps names onto keys that are equal for names the platform treats as the
// same (it ignores case). It is given many names at once, each ended by a
// NUL, and gives back a text of the same length, unit for unit.
using FoldName = FunctionRef<Text(TextView names)>;

// The child's environment block: for each name only its last entry, in the
// input's relative order; entries without '=' unchanged; empty entries
// dropped; "SYSTEMROOT=<windows_directory>" appended when no entry is named
// SYSTEMROOT. Each entry ends with a NUL, and one more NUL ends the block.
Text child_environment_block(std::span<const TextView> entries, FoldName fold_name,
                             TextView windows_directory);

// Folds ASCII letters to upper case and leaves every other unit as it is.
Text ascii_upper(TextView text);

// --- Command line ------------------------------------------------------------

// Joins arguments with single spaces. An argument that is empty or holds a
// space, tab, newline, vertical tab or double quote is quoted so that the C
// runtime and CommandLineToArgvW give it back unchanged; any other argument
// is taken as it stands, backslashes and all.
Text command_line(std::span<const Text> arguments);

// --- Failure texts -----------------------------------------------------------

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

// --- The report --------------------------------------------------------------

// The file's name without the directories before it.
TextView file_base_name(TextView path);

// The report up to its call stack: "panic: <error text>", an empty line,
// where the failure was raised, and the heading of the call stack.
Text report_heading(TextView error_text, TextView function, TextView source_file,
                    std::uint32_t line);

// The call stack's line for a return address `offset` bytes into `module`.
Text stack_frame_line(TextView module, std::uintptr_t offset);

// --- Small text helpers ------------------------------------------------------

Text decimal(std::uint64_t value);
Text hexadecimal(std::uint64_t value);  // lowercase, with 0x, no leading zeros

// Widens ASCII or copies UTF-16; for the source locations the compiler gives.
Text from_ascii(std::string_view text);

}  // namespace nvim_here
