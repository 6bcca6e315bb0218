// How the stand-in editor writes what it received, and how the tests read
// it back: one "key=value" line each, every UTF-16 unit that is not printable
// ASCII written as \uXXXX (and '\' as "\\"), so that unpaired surrogates and
// line breaks survive the trip unit for unit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

inline std::string escaped(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t unit : text) {
    if (unit == L'\\') {
      out += "\\\\";
    } else if (unit >= 0x20 && unit < 0x7f) {
      out.push_back(static_cast<char>(unit));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(unit));
      out += code;
    }
  }
  return out;
}

// Back from escaped(): the text unit for unit.
inline std::wstring unescaped(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(static_cast<unsigned char>(text[i]));
    } else if (text[i + 1] == '\\') {
      out.push_back(L'\\');
      ++i;
    } else if (text[i + 1] == 'u' && i + 6 <= text.size()) {
      const std::string code(text.substr(i + 2, 4));
      out.push_back(static_cast<wchar_t>(std::strtoul(code.c_str(), nullptr, 16)));
      i += 5;
    } else {
      out.push_back(static_cast<unsigned char>(text[i]));
    }
  }
  return out;
}
