#include "win32/environment.hpp"

#include <windows.h>

#include "win32/wide.hpp"

namespace nvim_here::win32 {

std::optional<Text> environment_variable(const char16_t* name) {
  // Room for the usual values at the first call.
  constexpr std::size_t kFirstRoom = 64;
  return filled_text(
      [name](wchar_t* buffer, DWORD room) {
        return GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name), buffer, room);
      },
      kFirstRoom);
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
  std::optional<Text> directory = filled_text(
      [](wchar_t* buffer, DWORD room) { return GetSystemWindowsDirectoryW(buffer, room); },
      MAX_PATH);
  return directory ? std::move(*directory) : Text();
}

}  // namespace nvim_here::win32
