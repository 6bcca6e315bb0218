// What the launcher reads of its environment: a variable, the whole block,
// the system's way of telling names apart, and the Windows directory.
#pragma once

#include <optional>

#include "rules/text.hpp"

namespace nvim_here::win32 {

// The variable's value, or nullopt when it is not set (or cannot be read).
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

}  // namespace nvim_here::win32
