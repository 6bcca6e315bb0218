// Reads the launcher's version resource and manifest back from the built
// file, the way Windows Explorer and the loader find them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "built_programs.hpp"

namespace {

std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(Metadata, VersionResourceNamesTheProductAndItsVersion) {
  const std::wstring path = launcher(L"nvim-here.exe");
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

  const std::string version_narrow = NVIM_HERE_VERSION;
  const std::wstring version(version_narrow.begin(), version_narrow.end());
  // What file properties, installers and virus scanners read.
  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"CompanyName", L"The nvim-here developers"},
      {L"FileDescription", L"Starts Neovim in the current directory"},
      {L"FileVersion", version},
      {L"InternalName", L"nvim-here"},
      {L"LegalCopyright", L"Copyright (c) 2026 The nvim-here developers. MIT License."},
      {L"OriginalFilename", L"nvim-here.exe"},
      {L"ProductName", L"nvim-here"},
      {L"ProductVersion", version},
  };
  for (const auto& [name, expected] : strings) {
    EXPECT_EQ(version_string(info, name), expected) << std::string(name, name + wcslen(name));
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, version_narrow);
}

TEST(Metadata, ManifestAsksForNoElevationAndAllowsLongPaths) {
  HMODULE image = LoadLibraryExW(launcher(L"nvim-here.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no application manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
  const std::string manifest(bytes, SizeofResource(image, found));
  FreeLibrary(image);

  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
  // The compatibility section's identifier of Windows 10 and Windows 11.
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

}  // namespace
