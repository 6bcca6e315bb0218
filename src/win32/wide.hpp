// The launcher's UTF-16 text as the wide strings of the Windows API.
#pragma once

#include <cstddef>

#include "rules/text.hpp"

namespace nvim_here::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

inline const wchar_t* wide(const Text& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline TextView from_wide(const wchar_t* text, std::size_t length) {
  return TextView(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace nvim_here::win32
