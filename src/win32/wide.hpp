// The launcher's UTF-16 text as the wide strings of the Windows API.
#pragma once

#include <cstddef>
#include <optional>

#include "rules/function_ref.hpp"
#include "rules/text.hpp"

namespace nvim_here::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

inline const wchar_t* wide(const Text& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline TextView from_wide(const wchar_t* text, std::size_t length) {
  return TextView(reinterpret_cast<const char16_t*>(text), length);
}

// A call that writes a text into `buffer`, which has room for `room` units,
// and answers the way GetEnvironmentVariableW, GetSystemWindowsDirectoryW
// and GetModuleFileNameW do: the text's length when it fits with its NUL;
// when it does not, the room it needs, or `room` itself when it cut the text
// to fit; 0 for an empty text, or on failure with the last error set.
using FillText = FunctionRef<unsigned long(wchar_t* buffer, unsigned long room)>;

// The whole text, asked for with `first_room` units and then with as much
// room as it takes; nullopt when the call failed.
std::optional<Text> filled_text(FillText fill, std::size_t first_room);

}  // namespace nvim_here::win32
