// What the launcher asks of the system: its standard handles, environment,
// directories, files and message texts.
#pragma once

#include <cstdint>
#include <optional>

#include "rules/resolution.hpp"
#include "rules/text.hpp"

namespace nvim_here::win32 {

// This process's standard output and error, each nullptr where it has none
// that it can use. Read before the launcher opens anything of its own: until
// then, a value that is no handle of its own cannot pass for one.
struct StandardOutputs {
  void* output;
  void* error;
};
StandardOutputs standard_outputs();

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
// why not.
std::optional<NotAFile> why_not_a_file(TextView path);

}  // namespace nvim_here::win32
