// End-to-end cases: each starts a built launcher under Wine, exactly as a
// Windows program would, and reads what the stand-in editor it started
// received. Expected error texts come from the running system, never from a
// fixed sentence.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "report_text.hpp"

namespace {

constexpr wchar_t kEditor[] = L"C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe";
constexpr wchar_t kMissingEditor[] = L"C:\\nvim-here-tests\\missing\\nvim.exe";
// The missing editor's path as failure texts quote it.
const std::string kMissingQuoted = "\"C:\\\\nvim-here-tests\\\\missing\\\\nvim.exe\"";
constexpr wchar_t kBareEditor[] = L"C:\\nvim-here-tests\\bare\\editor";
constexpr wchar_t kSpacedEditor[] =
    L"C:\\nvim-here tests\\\u00DCn\u00EFc\u00F6d\u00E9 dir\\nvim.exe";
constexpr DWORD kTimeoutMs = 60'000;

// Text as the launcher writes it to a file: UTF-8.
std::string utf8(std::wstring_view text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

constexpr DWORD kUsEnglish = 0x409;
constexpr DWORD kDefaultLanguage = 0;

// The system's text for an error code in `language`, or empty when it has
// none, in UTF-8 and without the line break at its end.
std::string text_in_language(DWORD code, DWORD language) {
  wchar_t message[300];
  const DWORD flags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, language, message, 300, nullptr);
  while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n')) --length;
  return utf8(std::wstring_view(message, length));
}

// The system's text for an error code as a report should carry it: in US
// English where the system has that, else in its own language.
std::string system_text(DWORD code) {
  for (DWORD language : {kUsEnglish, kDefaultLanguage}) {
    std::string text = text_in_language(code, language);
    if (!text.empty()) return text;
  }
  return "winapi error #" + std::to_string(code);
}

// Whether CTest asked for the cases that need a particular system.
bool is_set(const wchar_t* variable) {
  wchar_t value[8];
  return GetEnvironmentVariableW(variable, value, 8) > 0;
}

// A directory of the test's own, under the temporary directory.
std::wstring scratch_directory() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring directory = std::wstring(temp) + L"nvim-here-e2e";
  CreateDirectoryW(directory.c_str(), nullptr);
  directory += L"\\" + std::wstring(name.begin(), name.end());
  CreateDirectoryW(directory.c_str(), nullptr);
  return directory;
}

HANDLE inheritable_file(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string file_contents(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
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

void write_file(const std::wstring& path, const std::string& contents) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(file);
}

std::vector<std::wstring> own_environment() {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

struct Launch {
  std::wstring program = launcher(L"nvim-here.exe");
  std::wstring arguments;  // after the program's name
  // The exact environment; when unset, this process's own plus `extra`.
  std::optional<std::vector<std::wstring>> environment;
  std::vector<std::wstring> extra;
  std::string input;
  std::wstring directory;  // empty: the scratch directory
  bool without_output_handles = false;
  bool one_output_handle = false;  // standard error is standard output, as after 2>&1
  DWORD creation_flags = 0;
};

struct Ran {
  DWORD process_id = 0;  // the launcher's
  DWORD exit_code = 0;
  std::string out;
  std::string err;
  std::wstring directory;
};

// Starts `launch` with files for its standard streams (or `error_handle` as
// its standard error), inheriting every inheritable handle of this process,
// and waits for it.
Ran run_with_error_handle(const Launch& launch, HANDLE error_handle) {
  Ran ran;
  ran.directory = launch.directory.empty() ? scratch_directory() : launch.directory;
  const std::wstring scratch = scratch_directory();
  write_file(scratch + L"\\stdin.txt", launch.input);
  HANDLE input = inheritable_file(scratch + L"\\stdin.txt", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable_file(scratch + L"\\stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritable_file(scratch + L"\\stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);

  std::vector<std::wstring> entries = launch.environment.value_or(own_environment());
  if (!launch.environment) entries.insert(entries.end(), launch.extra.begin(), launch.extra.end());
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  block += L'\0';
  if (entries.empty()) block += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = launch.without_output_handles ? INVALID_HANDLE_VALUE : out;
  HANDLE error_out = error_handle ? error_handle : launch.one_output_handle ? out : err;
  startup.hStdError = launch.without_output_handles ? nullptr : error_out;
  std::wstring command_line = L"\"" + launch.program + L"\"" + launch.arguments;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(launch.program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                CREATE_UNICODE_ENVIRONMENT | launch.creation_flags, block.data(),
                                ran.directory.c_str(), &startup, &process);
  DWORD start_error = GetLastError();
  CloseHandle(input);
  CloseHandle(out);
  CloseHandle(err);
  EXPECT_TRUE(started) << "could not start the launcher: error " << start_error;
  if (!started) return ran;
  ran.process_id = process.dwProcessId;
  if (WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    ADD_FAILURE() << "the launcher did not end within " << kTimeoutMs << " ms";
  }
  GetExitCodeProcess(process.hProcess, &ran.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ran.out = file_contents(scratch + L"\\stdout.txt");
  ran.err = file_contents(scratch + L"\\stderr.txt");
  return ran;
}

Ran run(const Launch& launch) {
  return run_with_error_handle(launch, nullptr);
}

// The stand-in's report: every value of each key, in order.
std::map<std::string, std::vector<std::string>> parse_report(const std::string& text) {
  std::map<std::string, std::vector<std::string>> report;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t equals = line.find('=');
    if (equals != std::string::npos)
      report[line.substr(0, equals)].push_back(line.substr(equals + 1));
    start = end + 1;
  }
  return report;
}

std::string one(const std::map<std::string, std::vector<std::string>>& report,
                const std::string& key) {
  auto found = report.find(key);
  if (found == report.end() || found->second.size() != 1) {
    ADD_FAILURE() << "the report has no single " << key;
    return {};
  }
  return found->second.front();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Checks the whole failure report and gives its first line.
std::string panic_line(const Ran& ran) {
  EXPECT_EQ(ran.exit_code, 2u);
  std::vector<std::string> lines = lines_of(ran.err);
  EXPECT_GE(lines.size(), 4u) << ran.err;
  if (lines.size() < 4) return ran.err;
  EXPECT_EQ(lines[1], "") << ran.err;
  EXPECT_EQ(lines[2].rfind("raised in ", 0), 0u) << ran.err;
  EXPECT_NE(ran.err.find("call stack:\n\t"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find('\r'), std::string::npos) << "the report's lines end with LF alone";
  return lines[0];
}

// Environment entries that Wine adds to, or moves within, the environment of
// every process it starts; what the launcher does with SYSTEMROOT is for the
// unit tests to show.
bool added_by_wine(const std::string& entry) {
  std::string upper = entry.substr(0, entry.find('=', 1));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.rfind("WINE", 0) == 0 || upper == "SYSTEMDRIVE" || upper == "SYSTEMROOT";
}

std::vector<std::string> environment_seen(
    const std::map<std::string, std::vector<std::string>>& r) {
  std::vector<std::string> seen;
  auto found = r.find("env");
  if (found == r.end()) return seen;
  for (const std::string& entry : found->second) {
    if (!added_by_wine(entry)) seen.push_back(entry);
  }
  return seen;
}

// --- The main path -----------------------------------------------------------

TEST(Launch, StartsTheEditorWithDotInTheCurrentDirectory) {
  Ran ran = run({.arguments = L" ignored \"arguments\" --here"});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(ran.err, "");
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(kEditor));
  EXPECT_EQ(one(report, "cmdline"), escaped(std::wstring(kEditor) + L" ."));
  EXPECT_EQ(report["arg"], (std::vector<std::string>{escaped(kEditor), "."}));
  EXPECT_EQ(report["crt_arg"], (std::vector<std::string>{escaped(kEditor), "."}));
  EXPECT_EQ(one(report, "cwd"), escaped(ran.directory));
  // In the launcher's process group, where Ctrl+C reaches it.
  EXPECT_EQ(one(report, "ctrl_c"), "on");
}

TEST(Launch, InputNeverReachesTheEditor) {
  Ran ran = run({.input = "typed ahead\n"});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(ran.out), "stdin"), "eof");
}

TEST(Launch, TheEditorWritesStraightIntoTheLaunchersOutputFiles) {
  Ran ran = run({.extra = {L"STANDIN_SAY_ON_STDERR=to standard error"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  // Nothing of the launcher's own before or after the editor's output.
  EXPECT_EQ(ran.out.rfind("image=", 0), 0u) << ran.out;
  EXPECT_EQ(ran.err, "to standard error\n");
  auto report = parse_report(ran.out);
  const std::string scratch = escaped(scratch_directory());
  EXPECT_EQ(one(report, "stdout").rfind("disk:", 0), 0u);
  EXPECT_NE(one(report, "stdout").find(scratch + "\\\\stdout.txt"), std::string::npos);
  EXPECT_NE(one(report, "stderr").find(scratch + "\\\\stderr.txt"), std::string::npos);
}

TEST(Launch, WorksInADirectoryWithSpacesAndNonAsciiLetters) {
  std::wstring directory = scratch_directory() + L"\\a d\u00EFr \u00E9t\u00E9";
  CreateDirectoryW(directory.c_str(), nullptr);
  Ran ran = run({.directory = directory});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(ran.out), "cwd"), escaped(directory));
}

// --- Exit codes ----------------------------------------------------------------

TEST(ExitCode, ZeroEndsTheLauncherQuietlyWithZero) {
  Ran ran = run({.extra = {L"STANDIN_EXIT_CODE=0"}});
  EXPECT_EQ(ran.exit_code, 0u);
  EXPECT_EQ(ran.err, "");
}

TEST(ExitCode, AnyOtherCodeIsReportedAndBecomesTwo) {
  const std::pair<const wchar_t*, const char*> cases[] = {
      {L"1", "panic: exit status 1"},
      {L"2", "panic: exit status 2"},
      {L"65535", "panic: exit status 65535"},
      {L"65536", "panic: exit status 0x10000"},
      {L"0xC0000005", "panic: exit status 0xc0000005"},
  };
  for (const auto& [code, first_line] : cases) {
    Ran ran = run({.extra = {std::wstring(L"STANDIN_EXIT_CODE=") + code}});
    EXPECT_EQ(panic_line(ran), first_line);
    EXPECT_NE(ran.err.find("\tnvim-here.exe+0x"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out.rfind("image=", 0), 0u) << "the editor ran first";
  }
}

// --- Starting fails ------------------------------------------------------------

DWORD error_of_starting(const wchar_t* path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command_line = std::wstring(path) + L" .";
  if (CreateProcessW(path, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    ADD_FAILURE() << "the missing editor exists";
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return GetLastError();
}

std::vector<std::wstring> environment_with(std::vector<std::wstring> entries) {
  entries.push_back(L"SystemRoot=C:\\windows");
  return entries;
}

TEST(StartFailure, MissingEditorWithExeListedIsAFailedCreation) {
  const DWORD code = error_of_starting(kMissingEditor);
  for (const wchar_t* pathext : {L"PATHEXT=.COM;.EXE;.BAT", L"PATHEXT=", L"PATHEXT=.exe"}) {
    Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                   .environment = environment_with({pathext})});
    EXPECT_EQ(panic_line(ran),
              "panic: fork/exec " + utf8(kMissingEditor) + ": " + system_text(code))
        << escaped(pathext);
    EXPECT_EQ(ran.out, "");
  }
  // PATHEXT unset altogether takes the system's list, which has .exe.
  Ran ran =
      run({.program = launcher(L"nvim-here-missing.exe"), .environment = environment_with({})});
  EXPECT_EQ(panic_line(ran), "panic: fork/exec " + utf8(kMissingEditor) + ": " + system_text(code));
}

TEST(StartFailure, MissingEditorWithoutExeListedIsNotFound) {
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                 .environment = environment_with({L"PATHEXT=.COM;.BAT"})});
  EXPECT_EQ(panic_line(ran), "panic: exec: " + kMissingQuoted + ": file does not exist");
}

TEST(StartFailure, WithAnEmptyExtensionListTheLookUpSaysWhy) {
  GetFileAttributesW(kMissingEditor);
  const DWORD code = GetLastError();
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                 .environment = environment_with({L"PATHEXT=;;"})});
  EXPECT_EQ(panic_line(ran), "panic: exec: " + kMissingQuoted + ": " + system_text(code));
}

// CTest runs the start-failure cases once more on a system whose own
// language is German, with NVIM_HERE_OTHER_LANGUAGE set; there the cases
// above show that the report keeps to US English.
TEST(StartFailure, TheSystemsTextIsUsEnglishOnASystemInAnotherLanguage) {
  if (!is_set(L"NVIM_HERE_OTHER_LANGUAGE")) GTEST_SKIP() << "needs a system in another language";
  const DWORD code = error_of_starting(kMissingEditor);
  const std::string english = text_in_language(code, kUsEnglish);
  ASSERT_NE(text_in_language(code, kDefaultLanguage), english)
      << "the system's own language gives the same text";
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe")});
  EXPECT_EQ(panic_line(ran), "panic: fork/exec " + utf8(kMissingEditor) + ": " + english);
}

// --- Finding the executable ----------------------------------------------------

TEST(Resolution, UnlistedExtensionStillStartsTheFileItself) {
  Ran ran = run({.environment = environment_with({L"PATHEXT=.COM;.BAT"})});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(ran.out), "image"), escaped(kEditor));
}

TEST(Resolution, ListedExtensionsAreTriedInOrderAndDirectoriesPassedOver) {
  // C:\nvim-here-tests\bare holds editor.cmd, a directory, and editor.exe.
  CreateDirectoryW((std::wstring(kBareEditor) + L".cmd").c_str(), nullptr);
  Ran ran = run({.program = launcher(L"nvim-here-bare.exe"),
                 .environment = environment_with({L"PATHEXT=.BAT;.CMD;.EXE;.COM"})});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(std::wstring(kBareEditor) + L".exe"));
  // The editor is still told the path as it was written.
  EXPECT_EQ(report["arg"], (std::vector<std::string>{escaped(kBareEditor), "."}));
}

// --- Environment ---------------------------------------------------------------

TEST(Environment, RepeatedNamesKeepTheirLastEntryAndOddEntriesPass) {
  const std::wstring lone_surrogate(L"SURROGATE=\xD800 and \xDFFF", 17);
  // Names are the same without regard to case beyond ASCII too, as Windows
  // compares them: "\u00C9t\u00E9" and "\u00E9T\u00C9" are one name.
  Ran ran = run({.environment = std::vector<std::wstring>{
                     L"Dup=first", L"\u00C9t\u00E9=summer", L"=C:=C:\\one", L"ALONE",
                     L"=D:=D:\\two", L"DUP=second", L"\u00E9T\u00C9=winter", L"ALONE",
                     L"=C:=C:\\three", lone_surrogate, L"dup=third"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(environment_seen(parse_report(ran.out)),
            (std::vector<std::string>{"ALONE", "=D:=D:\\\\two", "\\u00e9T\\u00c9=winter", "ALONE",
                                      "=C:=C:\\\\three", escaped(lone_surrogate), "dup=third"}));
}

TEST(Environment, TenThousandEntriesAndALongValueArriveIntact) {
  std::vector<std::wstring> entries;
  std::vector<std::string> expected;
  for (int i = 0; i < 10'000; ++i) {
    // Every tenth name repeats an earlier one in another case.
    std::wstring name =
        (i % 10 == 9) ? L"var_" + std::to_wstring(i - 1) : L"VAR_" + std::to_wstring(i);
    entries.push_back(name + L"=" + std::to_wstring(i));
  }
  for (int i = 0; i < 10'000; ++i) {
    if (i % 10 != 8) expected.push_back(escaped(entries[i]));
  }
  // The longest value Windows allows a variable.
  const std::wstring long_entry = L"LONG=" + std::wstring(32'767, L'x');
  entries.push_back(long_entry);
  expected.push_back(escaped(long_entry));
  Ran ran = run({.environment = entries});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(environment_seen(parse_report(ran.out)), expected);
}

// --- Handles -------------------------------------------------------------------

TEST(Handles, OnlyTheStandardHandlesReachTheEditor) {
  const std::wstring probe_path = scratch_directory() + L"\\probe.txt";
  HANDLE probe = inheritable_file(probe_path, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  const std::wstring probe_variable =
      L"STANDIN_PROBE_HANDLE=" + std::to_wstring(reinterpret_cast<std::uintptr_t>(probe));

  // Started directly, the stand-in does see the file through the handle...
  Ran direct = run({.program = launcher(L"stand-in.exe"), .extra = {probe_variable}});
  const std::string probe_kind = one(parse_report(direct.out), "probe");
  EXPECT_NE(probe_kind.find("probe.txt"), std::string::npos) << probe_kind;
  // ...but not when the launcher stands between them.
  Ran ran = run({.extra = {probe_variable}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(ran.out), "probe").find("probe.txt"), std::string::npos);
  CloseHandle(probe);
}

TEST(Handles, OneHandleForOutputAndErrorTakesTheEditorsOutputThenTheReport) {
  // The launcher only lends its standard handles: with both on one handle,
  // closing either would lose the report.
  Ran ran = run({.extra = {L"STANDIN_SAY_ON_STDERR=last words", L"STANDIN_EXIT_CODE=3"},
                 .one_output_handle = true});
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out.rfind("image=", 0), 0u) << ran.out;
  const std::string said = "last words\n";
  const std::size_t report_start = ran.out.rfind(said);
  ASSERT_NE(report_start, std::string::npos) << ran.out;
  const Ran report{.exit_code = ran.exit_code, .err = ran.out.substr(report_start + said.size())};
  EXPECT_EQ(panic_line(report), "panic: exit status 3");
}

TEST(Handles, MissingOutputHandlesAreReplacedWithoutAConsole) {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path},
                 .without_output_handles = true,
                 .creation_flags = DETACHED_PROCESS});
  EXPECT_EQ(ran.exit_code, 0u);
  auto report = parse_report(file_contents(report_path));
  EXPECT_EQ(one(report, "stdout"), "char");  // the null device
  EXPECT_EQ(one(report, "stderr"), "char");
}

// The cases below need a console, which Wine gives a program that runs on a
// terminal: CTest runs them once more under script(1) with
// NVIM_HERE_CONSOLE_TESTS set.
bool has_console_tests() {
  return is_set(L"NVIM_HERE_CONSOLE_TESTS");
}

TEST(Console, MissingOutputHandlesAreReplacedByTheConsole) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path}, .without_output_handles = true});
  EXPECT_EQ(ran.exit_code, 0u);
  auto report = parse_report(file_contents(report_path));
  EXPECT_EQ(one(report, "stdout"), "console");
  EXPECT_EQ(one(report, "stderr"), "console");
}

TEST(Console, TheReportIsWrittenToTheConsole) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  // A screen buffer of the test's own, cleared, shows only what is written now.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  CloseHandle(console);

  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Launch launch{.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_EXIT_CODE=5"}};
  Ran ran = run_with_error_handle(launch, screen);
  EXPECT_EQ(ran.exit_code, 2u);

  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  std::wstring first_line(info.dwSize.X, L' ');
  DWORD read = 0;
  ASSERT_TRUE(
      ReadConsoleOutputCharacterW(screen, first_line.data(), info.dwSize.X, COORD{0, 0}, &read));
  EXPECT_EQ(first_line.substr(0, first_line.find_last_not_of(L' ') + 1), L"panic: exit status 5");
  CloseHandle(screen);
}

TEST(Console, TheEditorRunsInTheLaunchersConsole) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  Ran ran = run({});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  const std::string console = one(parse_report(ran.out), "console");
  const std::string window = std::to_string(reinterpret_cast<std::uintptr_t>(GetConsoleWindow()));
  EXPECT_EQ(console.rfind("window=" + window + ";", 0), 0u) << console;
  // The launcher has ended by now, but the editor saw it attached.
  const std::string processes = "," + console.substr(console.find("processes=") + 10) + ",";
  EXPECT_NE(processes.find("," + std::to_string(ran.process_id) + ","), std::string::npos)
      << console << " lacks the launcher, " << ran.process_id;
}

TEST(Handles, AFailureWithNowhereToReportStillEndsWithTwo) {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_EXIT_CODE=7"},
                 .without_output_handles = true,
                 .creation_flags = DETACHED_PROCESS});
  EXPECT_EQ(ran.exit_code, 2u);
  EXPECT_EQ(ran.err, "");
}

// --- A configured editor path --------------------------------------------------

TEST(ConfiguredPath, SpacesAndNonAsciiLettersReachTheEditorAsOneArgument) {
  Ran ran = run({.program = launcher(L"nvim-here-spaced.exe")});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(kSpacedEditor));
  EXPECT_EQ(one(report, "cmdline"), escaped(L"\"" + std::wstring(kSpacedEditor) + L"\" ."));
  EXPECT_EQ(report["arg"], (std::vector<std::string>{escaped(kSpacedEditor), "."}));
  EXPECT_EQ(report["crt_arg"], (std::vector<std::string>{escaped(kSpacedEditor), "."}));
}

}  // namespace
