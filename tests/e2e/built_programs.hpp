// Where the programs under test were built, as CTest tells the cases.
#pragma once

#include <windows.h>

#include <string>

// A program in the build directory, which CTest hands over in
// NVIM_HERE_BUILD_DIR as a Windows path.
inline std::wstring launcher(const wchar_t* name) {
  wchar_t value[2048];
  DWORD length = GetEnvironmentVariableW(L"NVIM_HERE_BUILD_DIR", value, 2048);
  return std::wstring(value, length < 2048 ? length : 0) + L"\\" + name;
}
