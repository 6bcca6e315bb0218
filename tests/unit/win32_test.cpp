// The Windows layer's and the runtime's own answers, checked against what the running system
// says when asked directly (the Windows build only).
#include "runtime/fatal.hpp"
#include "runtime/heap.hpp"
#include "win32/system.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace nvim_here::win32 {
namespace {

// The system's text for `code` asked for with room to spare, the way the
// launcher asks otherwise: US English first, then the system's language.
// Empty when there is none.
Text text_with_room_to_spare(DWORD code) {
  constexpr DWORD kFlags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
  for (DWORD language : {0x409, 0}) {
    wchar_t message[4096];
    DWORD length = FormatMessageW(kFlags, nullptr, code, language, message, 4096, nullptr);
    while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n')) --length;
    if (length > 0) return Text(message, message + length);
  }
  return Text();
}

std::string narrow(const Text& text) {
  return std::string(text.begin(), text.end());
}

TEST(SystemMessage, IsTheSystemsWholeTextWithInsertsLeftAsTheyStand) {
  struct Case {
    DWORD code;
    bool has_insert;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, false},
      {ERROR_PATH_NOT_FOUND, false},
      {ERROR_CHILD_NOT_COMPLETE, false},  // 129: one of the longer texts
      {ERROR_BAD_EXE_FORMAT, true},       // 193: "%1 is not a valid Win32 application."
  };
  for (const Case& c : cases) {
    const Text expected = text_with_room_to_spare(c.code);
    ASSERT_FALSE(expected.empty()) << "the system has no text for " << c.code;
    EXPECT_EQ(expected.find(u"%1") != Text::npos, c.has_insert) << narrow(expected);
    EXPECT_EQ(narrow(system_message(c.code)), narrow(expected)) << c.code;
  }
}

TEST(SystemMessage, ACodeWithoutATextIsNamedByItsNumber) {
  // The customer bit: no system message has it.
  constexpr DWORD kUnknown = 0x2000ABCD;
  ASSERT_TRUE(text_with_room_to_spare(kUnknown).empty());
  EXPECT_EQ(narrow(system_message(kUnknown)), "winapi error #" + std::to_string(kUnknown));
}

TEST(FoldNames, FoldsAsWindowsComparesNamesUnitByUnit) {
  struct Case {
    Text names;
    Text folded;
  };
  const Case cases[] = {
      {Text(u"path\0Path\0", 10), Text(u"PATH\0PATH\0", 10)},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9"},  // beyond ASCII
      // Surrogates stay, whatever letter the pair makes: U+10428 is not
      // U+10400 to Windows.
      {u"X\U00010428", u"X\U00010428"},
      {u"\U00010400", u"\U00010400"},
      {Text(u"\xD801 lone", 6), Text(u"\xD801 LONE", 6)},
  };
  for (const Case& c : cases) {
    const Text folded = fold_names(c.names);
    EXPECT_EQ(folded, c.folded) << narrow(c.names);
  }
}

TEST(WindowsDirectory, IsTheSystemsWindowsDirectoryAsItStands) {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(directory, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(narrow(windows_directory()), narrow(Text(directory, directory + length)));
}

// Wine fails HeapFree where Windows ends the process itself.
bool runs_under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(FixedReport, SaysWhatAndEndsWithTwo) {
  for (const std::string what : {"out of memory", "heap corruption"}) {
    EXPECT_EXIT(runtime::end_with_fixed_report(what.c_str()), testing::ExitedWithCode(2),
                "^panic: " + what + "\n\nraised in the C\\+\\+ runtime: no call stack\n$");
  }
}

TEST(FixedReport, MemoryGivenBackToAHeapThatDidNotGiveItIsHeapCorruption) {
  if (!runs_under_wine()) GTEST_SKIP() << "Windows itself ends the process";
  HANDLE other = HeapCreate(0, 0, 0);
  ASSERT_NE(other, nullptr);
  void* block = HeapAlloc(other, 0, 64);
  EXPECT_EXIT(runtime::release(block), testing::ExitedWithCode(2), "^panic: heap corruption\n");
  HeapFree(other, 0, block);
  HeapDestroy(other);
}

}  // namespace
}  // namespace nvim_here::win32
