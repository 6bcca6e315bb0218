// What the Windows test programs share: finding the suite's other programs,
// which lie beside the running one (in the build and in the test bundle
// alike), and reading a file whole.
#pragma once

#include <windows.h>

#include <string>

// The path of `name` in the running program's folder ("bench\\x.exe" for
// one below it).
inline std::wstring beside_this(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring path(self, length < MAX_PATH ? length : 0);
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// The file's bytes, or empty when it cannot be read. Shared for deleting
// too: a file that another run of the suite has just moved into its place is
// still open there, for the move, with delete access.
inline std::string file_contents(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string contents;
  char buffer[65536];
  DWORD count = 0;
  while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    contents.append(buffer, count);
  }
  CloseHandle(file);
  return contents;
}
