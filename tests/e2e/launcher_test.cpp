// End-to-end cases: each starts a built launcher under Wine, exactly as a
// Windows program would, and reads what the stand-in editor it started
// received. Expected error texts come from the running system, never from a
// fixed sentence.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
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
// Never there either, and beyond what any one ANSI code page holds.
constexpr wchar_t kMissingLettersEditor[] =
    L"C:\\nvim-here-tests\\\u00FCber-\u00E9t\u00E9-\u0436\u0443\u043A\\nvim.exe";
// A text file, in place of a program.
constexpr wchar_t kNotAProgramEditor[] = L"C:\\nvim-here-tests\\not-a-program\\nvim.exe";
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

std::wstring utf16(const std::string& text) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring units(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units.data(), size);
  return units;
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

// A directory of the test's own, under the temporary directory. CTest runs
// these cases more than once at the same time (on a console, in another
// language), so each of those runs has directories of its own.
std::wstring scratch_directory() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const wchar_t* run = is_set(L"NVIM_HERE_CONSOLE_TESTS")    ? L"-console"
                       : is_set(L"NVIM_HERE_OTHER_LANGUAGE") ? L"-other-language"
                                                             : L"";
  std::wstring directory = std::wstring(temp) + L"nvim-here-e2e" + run;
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
  HANDLE output_value = nullptr;   // given as standard output in place of a file
  DWORD creation_flags = 0;
};

struct Ran {
  DWORD process_id = 0;  // the launcher's
  DWORD exit_code = 0;
  std::string out;
  std::string err;
  std::wstring directory;
  bool started = true;
  DWORD start_error = ERROR_SUCCESS;  // when this test could not start it
};

// Starts `launch` once with files for its standard streams (or
// `error_handle` as its standard error), inheriting every inheritable handle
// of this process, and waits for it.
Ran run_once(const Launch& launch, HANDLE error_handle) {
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
  startup.hStdOutput = launch.without_output_handles    ? INVALID_HANDLE_VALUE
                       : launch.output_value != nullptr ? launch.output_value
                                                        : out;
  HANDLE error_out = error_handle ? error_handle : launch.one_output_handle ? out : err;
  startup.hStdError = launch.without_output_handles ? nullptr : error_out;
  std::wstring command_line = L"\"" + launch.program + L"\"" + launch.arguments;
  PROCESS_INFORMATION process{};
  ran.started = CreateProcessW(launch.program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | launch.creation_flags, block.data(),
                               ran.directory.c_str(), &startup, &process);
  ran.start_error = ran.started ? ERROR_SUCCESS : GetLastError();
  CloseHandle(input);
  CloseHandle(out);
  CloseHandle(err);
  if (!ran.started) return ran;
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

// Whether the launcher's report, on either stream, says that its own start
// of the editor failed with the system's text for `code`.
bool launcher_could_not_start_because(const Ran& ran, DWORD code) {
  const std::string ending = ": " + system_text(code) + "\n";
  for (const std::string* stream : {&ran.err, &ran.out}) {
    const std::size_t start = stream->find("panic: fork/exec ");
    if (start == std::string::npos) continue;
    const std::size_t end = stream->find('\n', start);
    if (end == std::string::npos) continue;
    const std::string first_line = stream->substr(start, end + 1 - start);
    if (first_line.size() >= ending.size() &&
        first_line.compare(first_line.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

// Wine's process creation fails now and then with ERROR_INTERNAL_ERROR, for
// any caller and no fault of its: the new process ended before it had
// started, because it could not map a page that Wine keeps at a fixed
// address ("failed to map the shared user data") where the kernel had put
// something else. Where this test's own start of the launcher failed so,
// the launch is made again, up to twice; where the launcher reports that its
// start of the editor failed so, once. Each retry is said in the test's
// output; every other outcome stands as it came, on the first try.
// The cases that needed a retry, one entry a retry. A few are Wine's bad
// luck; more say that the launcher fails now and then, which no single case
// would show.
std::vector<std::string> retried_cases;
constexpr std::size_t kRetriesAllowed = 3;

class RetryCount : public testing::Environment {
 public:
  void TearDown() override {
    std::string cases;
    for (const std::string& name : retried_cases) cases += " " + name;
    std::printf("[ RETRIES  ] %zu:%s\n", retried_cases.size(), cases.c_str());
    EXPECT_LE(retried_cases.size(), kRetriesAllowed) << "launches made again:" << cases;
  }
};
testing::Environment* const retry_count = testing::AddGlobalTestEnvironment(new RetryCount);

Ran run_with_error_handle(const Launch& launch, HANDLE error_handle) {
  int own_retries = 2;
  int launcher_retries = 1;
  for (;;) {
    Ran ran = run_once(launch, error_handle);
    const char* why = nullptr;
    if (!ran.started && ran.start_error == ERROR_INTERNAL_ERROR && own_retries-- > 0) {
      why = "this test could not start the launcher";
    } else if (ran.started && launcher_could_not_start_because(ran, ERROR_INTERNAL_ERROR) &&
               launcher_retries-- > 0) {
      why = "the launcher could not start the editor";
    }
    if (why == nullptr) {
      EXPECT_TRUE(ran.started) << "could not start the launcher: error " << ran.start_error;
      return ran;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    retried_cases.push_back(std::string(info->test_suite_name()) + "." + info->name());
    std::printf("[ RETRY    ] %s: error %u, Wine's internal error; launching again\n", why,
                static_cast<unsigned>(ERROR_INTERNAL_ERROR));
    std::fflush(stdout);
  }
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

// Whether `line` is "\tat FILE.cpp:LINE", where the failure was raised.
bool is_raise_site(const std::string& line) {
  const std::string prefix = "\tat ";
  const std::size_t colon = line.rfind(".cpp:");
  if (line.rfind(prefix, 0) != 0 || colon == std::string::npos || colon == prefix.size()) {
    return false;
  }
  const std::string file = line.substr(prefix.size(), colon - prefix.size());
  const std::string number = line.substr(colon + 5);
  auto is_name_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  auto is_digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  return std::all_of(file.begin(), file.end(), is_name_char) && !number.empty() &&
         std::all_of(number.begin(), number.end(), is_digit);
}

// Checks the whole failure report, which says it was raised in the function
// `raised_in`, and gives its first line.
std::string panic_line(const Ran& ran, const std::string& raised_in) {
  EXPECT_EQ(ran.exit_code, 2u);
  std::vector<std::string> lines = lines_of(ran.err);
  EXPECT_GE(lines.size(), 4u) << ran.err;
  if (lines.size() < 4) return ran.err;
  EXPECT_EQ(lines[1], "") << ran.err;
  EXPECT_EQ(lines[2], "raised in " + raised_in) << ran.err;
  EXPECT_TRUE(is_raise_site(lines[3])) << escaped(std::wstring(lines[3].begin(), lines[3].end()));
  EXPECT_NE(ran.err.find("call stack:\n\t"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.err.find('\r'), std::string::npos) << "the report's lines end with LF alone";
  EXPECT_EQ(ran.err.find('\0'), std::string::npos) << "a NUL in the report";
  const bool ends_with_one_line_feed =
      ran.err.size() >= 2 && ran.err.back() == '\n' && ran.err[ran.err.size() - 2] != '\n';
  EXPECT_TRUE(ends_with_one_line_feed) << "the report ends with one line feed";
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

// An exact environment of `entries` and the SystemRoot that Windows
// programs expect.
std::vector<std::wstring> environment_with(std::vector<std::wstring> entries) {
  entries.push_back(L"SystemRoot=C:\\windows");
  return entries;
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
    EXPECT_EQ(panic_line(ran, "main"), first_line);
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
    ADD_FAILURE() << "the editor started";
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return GetLastError();
}

TEST(StartFailure, MissingEditorWithExeListedIsAFailedCreation) {
  const DWORD code = error_of_starting(kMissingEditor);
  // The last is longer than the launcher's first guess at a value's length,
  // with .EXE at its end.
  for (const wchar_t* pathext :
       {L"PATHEXT=.COM;.EXE;.BAT", L"PATHEXT=", L"PATHEXT=.exe",
        L"PATHEXT=.COM;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC;.CPL;.PY;.PYW;.EXE"}) {
    Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                   .environment = environment_with({pathext})});
    EXPECT_EQ(panic_line(ran, "start_child"),
              "panic: fork/exec " + utf8(kMissingEditor) + ": " + system_text(code))
        << escaped(pathext);
    EXPECT_EQ(ran.out, "");
  }
  // PATHEXT unset altogether takes the system's list, which has .exe.
  Ran ran =
      run({.program = launcher(L"nvim-here-missing.exe"), .environment = environment_with({})});
  EXPECT_EQ(panic_line(ran, "start_child"),
            "panic: fork/exec " + utf8(kMissingEditor) + ": " + system_text(code));
}

TEST(StartFailure, MissingEditorWithoutExeListedIsNotFound) {
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                 .environment = environment_with({L"PATHEXT=.COM;.BAT"})});
  EXPECT_EQ(panic_line(ran, "start_editor"),
            "panic: exec: " + kMissingQuoted + ": file does not exist");
}

TEST(StartFailure, WithAnEmptyExtensionListTheLookUpSaysWhy) {
  GetFileAttributesW(kMissingEditor);
  const DWORD code = GetLastError();
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe"),
                 .environment = environment_with({L"PATHEXT=;;"})});
  EXPECT_EQ(panic_line(ran, "start_editor"),
            "panic: exec: " + kMissingQuoted + ": " + system_text(code));
}

TEST(StartFailure, AFileThatIsNoProgramGivesTheSystemsTextWithItsInsertAsItStands) {
  const DWORD code = error_of_starting(kNotAProgramEditor);
  const std::string text = system_text(code);
  ASSERT_NE(text.find("%1"), std::string::npos) << "error " << code << ": " << text;
  Ran ran = run({.program = launcher(L"nvim-here-not-a-program.exe"),
                 .environment = environment_with({L"PATHEXT=.COM;.EXE"})});
  EXPECT_EQ(panic_line(ran, "start_child"),
            "panic: fork/exec " + utf8(kNotAProgramEditor) + ": " + text);
}

TEST(StartFailure, AReportToAFileIsUtf8) {
  const DWORD code = error_of_starting(kMissingLettersEditor);
  Ran ran = run({.program = launcher(L"nvim-here-missing-letters.exe")});
  EXPECT_EQ(panic_line(ran, "start_child"),
            "panic: fork/exec " + utf8(kMissingLettersEditor) + ": " + system_text(code));
}

// CTest runs the start-failure cases once more on a system whose own
// language is German, with NVIM_HERE_OTHER_LANGUAGE set; there the cases
// above show that the report keeps to US English.
TEST(StartFailure, TheSystemsTextIsUsEnglishOnASystemInAnotherLanguage) {
  if (!is_set(L"NVIM_HERE_OTHER_LANGUAGE")) GTEST_SKIP() << "needs a system in another language";
  const DWORD code = error_of_starting(kMissingEditor);
  const std::string english = text_in_language(code, kUsEnglish);
  // A Windows in another language may have no English texts at all; the
  // launcher then reports in the system's language.
  if (english.empty()) GTEST_SKIP() << "the system has no US English texts";
  ASSERT_NE(text_in_language(code, kDefaultLanguage), english)
      << "the system's own language gives the same text";
  Ran ran = run({.program = launcher(L"nvim-here-missing.exe")});
  EXPECT_EQ(panic_line(ran, "start_child"),
            "panic: fork/exec " + utf8(kMissingEditor) + ": " + english);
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

TEST(Environment, NamesThatDifferBeyondTheBasicPlaneStayApart) {
  // U+10428 and U+10400, lower and upper case of one letter, as surrogate
  // pairs: Windows compares the units and finds them different.
  const std::wstring lower = L"\xD801\xDC28=lower";
  const std::wstring upper = L"\xD801\xDC00=upper";
  Ran ran = run({.environment = std::vector<std::wstring>{lower, upper}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(environment_seen(parse_report(ran.out)),
            (std::vector<std::string>{escaped(lower), escaped(upper)}));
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

TEST(Environment, ValuesLongerThanTheFirstGuessArriveAndStillFindTheEditor) {
  // Windows' own list with what a Python install adds: 67 characters.
  const std::wstring pathext =
      L"PATHEXT=.COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC;.CPL;.PY;.PYW";
  const std::wstring unrelated = L"UNRELATED=" + std::wstring(5'000, L'u');
  Ran ran = run({.environment = environment_with({pathext, unrelated})});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(kEditor));
  EXPECT_EQ(environment_seen(report),
            (std::vector<std::string>{escaped(pathext), escaped(unrelated)}));
}

TEST(Environment, WithoutSystemrootTheEditorGetsTheWindowsDirectory) {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(directory, MAX_PATH);
  ASSERT_GT(length, 0u);
  Ran ran = run({.environment = std::vector<std::wstring>{L"PATHEXT=.COM;.EXE"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  // The values of every entry of that name in the editor's block. (Wine
  // sets SystemRoot itself in each process it starts, over the launcher's
  // entry: there this shows only that one entry is left, and the unit tests
  // check the directory the launcher adds. Windows leaves the entry as the
  // launcher made it.)
  std::vector<std::string> values;
  for (const std::string& entry : parse_report(ran.out)["env"]) {
    std::string name = entry.substr(0, entry.find('='));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "SYSTEMROOT") values.push_back(entry.substr(entry.find('=') + 1));
  }
  EXPECT_EQ(values, (std::vector<std::string>{escaped(std::wstring_view(directory, length))}));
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
  EXPECT_EQ(panic_line(report, "main"), "panic: exit status 3");
}

TEST(Handles, MissingOutputHandlesAreReplacedWithoutAConsole) {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_WRITE_OUTPUTS=1"},
                 .without_output_handles = true,
                 .creation_flags = DETACHED_PROCESS});
  EXPECT_EQ(ran.exit_code, 0u);
  auto report = parse_report(file_contents(report_path));
  EXPECT_EQ(one(report, "stdout"), "char");  // the null device
  EXPECT_EQ(one(report, "stderr"), "char");
  // ...which takes what the editor writes.
  EXPECT_EQ(one(report, "stdout_write"), "ok");
  EXPECT_EQ(one(report, "stderr_write"), "ok");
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

// The text on a screen buffer, row by row without the spaces that fill each
// row, up to the last row that holds anything.
std::vector<std::wstring> screen_rows(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(screen, &info)) return {L"(unreadable)"};
  std::vector<std::wstring> rows;
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    std::wstring row(info.dwSize.X, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y}, &read);
    row.resize(std::min<std::size_t>(read, row.find_last_not_of(L' ') + 1));
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The lines of a report as a console `width` columns wide shows them: tabs
// move on to the next column that is a multiple of 8, and a line longer
// than a row goes on in the next.
std::vector<std::wstring> as_shown(const std::string& report, std::size_t width) {
  std::vector<std::wstring> rows;
  for (const std::string& line : lines_of(report)) {
    std::wstring row;
    for (wchar_t unit : utf16(line)) {
      if (unit != L'\t') {
        row.push_back(unit);
        continue;
      }
      do row.push_back(L' ');
      while (row.size() % 8 != 0);
    }
    for (std::size_t start = width; start < row.size(); start += width) {
      rows.push_back(row.substr(start - width, width));
    }
    row = row.substr(row.empty() ? 0 : (row.size() - 1) / width * width);
    rows.push_back(row.substr(0, row.find_last_not_of(L' ') + 1));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string printable_rows(const std::vector<std::wstring>& rows) {
  std::string text;
  for (const std::wstring& row : rows) text += escaped(row) + "\n";
  return text;
}

TEST(Console, TheReportIsWrittenToTheConsoleOnceAsItStands) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  const std::wstring missing_letters = L"panic: fork/exec " + std::wstring(kMissingLettersEditor) +
                                       L": " +
                                       utf16(system_text(error_of_starting(kMissingLettersEditor)));
  struct Case {
    const char* what;
    std::wstring program;
    std::vector<std::wstring> extra;
    DWORD access;  // of the console handle that is the launcher's standard error
    std::wstring first_line;
  };
  const Case cases[] = {
      {"an editor's exit code",
       launcher(L"nvim-here.exe"),
       {L"STANDIN_EXIT_CODE=5"},
       GENERIC_READ | GENERIC_WRITE,
       L"panic: exit status 5"},
      {"letters beyond ASCII",
       launcher(L"nvim-here-missing-letters.exe"),
       {},
       GENERIC_READ | GENERIC_WRITE,
       missing_letters},
      // Console queries need read access; writing needs none.
      {"letters beyond ASCII, on a handle that may only write",
       launcher(L"nvim-here-missing-letters.exe"),
       {},
       GENERIC_WRITE,
       missing_letters},
  };
  for (const Case& c : cases) {
    const std::wstring report_path = scratch_directory() + L"\\report.txt";
    std::vector<std::wstring> extra = c.extra;
    extra.push_back(L"STANDIN_REPORT=" + report_path);
    Launch launch{.program = c.program, .extra = extra};
    // The whole report, as the same launch writes it to a file.
    const Ran to_file = run(launch);
    ASSERT_EQ(utf16(lines_of(to_file.err).front()), c.first_line) << c.what;

    // A screen buffer of the case's own, cleared, shows only what is
    // written now.
    HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    HANDLE error = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), screen, GetCurrentProcess(), &error, c.access,
                                TRUE, 0));
    Ran ran = run_with_error_handle(launch, error);
    EXPECT_EQ(ran.exit_code, 2u) << c.what;
    // The report as written, and nothing before or after it.
    EXPECT_EQ(printable_rows(screen_rows(screen)),
              printable_rows(as_shown(to_file.err, info.dwSize.X)))
        << c.what;
    CloseHandle(error);
    CloseHandle(screen);
  }
}

// Puts `text` into the console's input as if typed, key by key.
void type_at_console(HANDLE input, const std::wstring& text) {
  std::vector<INPUT_RECORD> keys;
  for (wchar_t unit : text) {
    for (BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD key{};
      key.EventType = KEY_EVENT;
      key.Event.KeyEvent.bKeyDown = down;
      key.Event.KeyEvent.wRepeatCount = 1;
      key.Event.KeyEvent.wVirtualKeyCode =
          unit == L'\r' ? VK_RETURN : static_cast<WORD>(std::towupper(unit));
      key.Event.KeyEvent.uChar.UnicodeChar = unit;
      keys.push_back(key);
    }
  }
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input, keys.data(), static_cast<DWORD>(keys.size()), &written));
  ASSERT_EQ(written, keys.size());
}

TEST(Console, KeysTypedAtTheConsoleReachTheEditorWhileItsInputIsTheNullDevice) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  FlushConsoleInputBuffer(input);
  type_at_console(input, L"typed at the console\r");
  Ran ran = run({.extra = {L"STANDIN_READ_CONSOLE=1"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "stdin"), "eof");
  EXPECT_EQ(one(report, "console_line"), "typed at the console");
  FlushConsoleInputBuffer(input);
  CloseHandle(input);
}

TEST(Console, AStandardHandleTheParentDidNotLetTheLauncherInheritIsReplaced) {
  if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  // A handle of the parent's own, not inheritable: in the launcher its value
  // names nothing.
  HANDLE own = CreateFileW((scratch_directory() + L"\\not-inherited.txt").c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(own, INVALID_HANDLE_VALUE);
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path}, .output_value = own});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(file_contents(report_path)), "stdout"), "console");
  CloseHandle(own);

  // Nor may such a value name the first handles the launcher opens of its
  // own, the null device among them: whatever small value the parent
  // passes, the editor's output never goes to the null device. (Values that
  // are handles of the launcher's from its start, inherited or Wine's own,
  // go on to the editor, as any handle of the launcher's would.)
  for (std::uintptr_t value = 4; value < 0x80; value += 4) {
    DeleteFileW(report_path.c_str());
    Ran small = run({.extra = {L"STANDIN_REPORT=" + report_path},
                     .output_value = reinterpret_cast<HANDLE>(value)});
    EXPECT_EQ(small.exit_code, 0u) << "value " << std::hex << value << ": " << small.err;
    EXPECT_NE(one(parse_report(file_contents(report_path)), "stdout"), "char")
        << "value " << std::hex << value << " became the null device";
  }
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

// --- While the editor runs ----------------------------------------------------

TEST(WhileTheEditorRuns, TheLauncherHoldsTheEditorsProcessHandleAndNoThreadHandle) {
  Ran ran = run({.extra = {L"STANDIN_PARENT_HANDLES=1"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  EXPECT_EQ(one(parse_report(ran.out), "parent_handles"), "process=1;thread=0");
}

// How much more memory `program` has committed while its editor runs when
// its environment has 10,000 entries more.
long long committed_for_a_large_environment(const std::wstring& program) {
  auto committed = [&program](std::vector<std::wstring> extra) {
    extra.push_back(L"STANDIN_PARENT_MEMORY=1");
    Ran ran = run({.program = program, .extra = extra});
    EXPECT_EQ(ran.exit_code, 0u) << ran.err;
    const std::string figure = one(parse_report(ran.out), "parent_committed");
    EXPECT_NE(figure.find_first_of("0123456789"), std::string::npos) << figure;
    return std::strtoll(figure.c_str(), nullptr, 10);
  };
  std::vector<std::wstring> many;
  for (int i = 0; i < 10'000; ++i) {
    many.push_back(L"E" + std::to_wstring(i) + L"=" + std::to_wstring(i));
  }
  return committed(many) - committed({});
}

TEST(WhileTheEditorRuns, WhatWasPreparedIsHeldNoLonger) {
  // A process holds its environment, and starting a child copies it, in any
  // launcher: the least of them, which starts the editor and waits, shows
  // what that costs. Everything the launcher made from it must be gone. (Wine
  // gives freed heap memory back by itself, so a heap of the launcher's own
  // that stays behind still holds about 100 KB more here, where on Windows
  // it would hold what was made.)
  const long long launcher_growth = committed_for_a_large_environment(launcher(L"nvim-here.exe"));
  const long long floor_growth =
      committed_for_a_large_environment(launcher(L"bench\\bare-floor-launcher.exe"));
  std::printf(
      "with 10,000 entries more: the launcher holds %lld bytes more, the least launcher %lld\n",
      launcher_growth, floor_growth);
  EXPECT_LE(launcher_growth, floor_growth + 64 * 1024)
      << "with 10,000 entries more, the launcher holds " << launcher_growth
      << " bytes more; the least launcher, " << floor_growth;
}

TEST(WhileTheEditorRuns, TheLauncherWaitsWithoutATimeLimit) {
  Ran ran = run({.extra = {L"STANDIN_SLEEP_MS=6000"}});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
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
