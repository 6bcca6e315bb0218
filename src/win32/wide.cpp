#include "win32/wide.hpp"

#include <windows.h>

namespace nvim_here::win32 {

std::optional<Text> filled_text(FillText fill, std::size_t first_room) {
  Text text(first_room, u'\0');
  for (;;) {
    // A zero answer is an empty text or a failure; only the last error tells
    // which.
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        fill(reinterpret_cast<wchar_t*>(text.data()), static_cast<DWORD>(text.size()));
    if (length == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    // A text cut to fit tells only that the room was too small.
    text.resize(length > text.size() ? length : text.size() * 2);
  }
}

}  // namespace nvim_here::win32
