#include "win32/system.hpp"

#include <windows.h>

#include "rules/failure.hpp"
#include "runtime/fatal.hpp"
#include "win32/wide.hpp"

namespace nvim_here::win32 {
namespace {

// The values the launcher's behaviour is defined by; spelled out so that a
// header that defines them differently cannot change what the report says.
constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
static_assert(kMessageFlags == 0x3200);
constexpr DWORD kUsEnglish = 0x409;
constexpr DWORD kMessageCapacity = 300;

}  // namespace

StandardOutputs standard_outputs() {
  return {runtime::usable_standard_handle(STD_OUTPUT_HANDLE),
          runtime::usable_standard_handle(STD_ERROR_HANDLE)};
}

Text system_message(std::uint32_t code) {
  wchar_t message[kMessageCapacity];
  DWORD length =
      FormatMessageW(kMessageFlags, nullptr, code, kUsEnglish, message, kMessageCapacity, nullptr);
  if (length == 0) {
    length = FormatMessageW(kMessageFlags, nullptr, code, 0, message, kMessageCapacity, nullptr);
  }
  if (length == 0) return unknown_error_text(code);
  return trim_line_ends(from_wide(message, length));
}

std::optional<Text> environment_variable(const char16_t* name) {
  const auto* wide_name = reinterpret_cast<const wchar_t*>(name);
  Text value(64, u'\0');
  for (;;) {
    // A zero result means "unset" or "empty"; only the last error tells which.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wide_name, reinterpret_cast<wchar_t*>(value.data()),
                                           static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return Text();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating NUL
  }
}

EnvironmentStrings::EnvironmentStrings()
    : strings_(reinterpret_cast<char16_t*>(GetEnvironmentStringsW())) {
  if (strings_ == nullptr) return;
  // Entry by entry, up to the empty string that ends the block.
  const char16_t* end = strings_;
  while (*end != u'\0') {
    while (*end != u'\0') ++end;
    ++end;
  }
  block_ = TextView(strings_, static_cast<std::size_t>(end - strings_) + 1);
}

EnvironmentStrings::~EnvironmentStrings() {
  if (strings_ != nullptr) FreeEnvironmentStringsW(reinterpret_cast<wchar_t*>(strings_));
}

Text fold_names(TextView names) {
  if (names.empty()) return Text();
  Text folded(names.size(), u'\0');
  // Without LCMAP_LINGUISTIC_CASING this is the file system's case table, the
  // one CompareStringOrdinal uses when told to ignore case.
  const int length = LCMapStringEx(
      LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(names.data()),
      static_cast<int>(names.size()), reinterpret_cast<wchar_t*>(folded.data()),
      static_cast<int>(folded.size()), nullptr, nullptr, 0);
  if (length != static_cast<int>(names.size())) return ascii_upper(names);
  // Windows compares names one unit at a time and leaves surrogates as they
  // are, where this also folds letters beyond the Basic Multilingual Plane:
  // their units go back as they were.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] >= 0xD800 && names[i] <= 0xDFFF) folded[i] = names[i];
  }
  return folded;
}

Text windows_directory() {
  wchar_t directory[MAX_PATH];
  UINT length = GetSystemWindowsDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Text();
  return Text(from_wide(directory, length));
}

std::optional<NotAFile> why_not_a_file(TextView path) {
  const Text terminated(path);
  DWORD attributes = GetFileAttributesW(wide(terminated));
  if (attributes == INVALID_FILE_ATTRIBUTES) return NotAFile{.error = GetLastError()};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotAFile{.is_directory = true};
  return std::nullopt;
}

}  // namespace nvim_here::win32
