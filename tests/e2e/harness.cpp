#include "harness.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "beside_this.hpp"
#include "report_text.hpp"
#include "rules/environment.hpp"
#include "win32/environment.hpp"

namespace {

constexpr DWORD kTimeoutMs = 60'000;

std::wstring parent_of(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L'\\'));
}

}  // namespace

// --- Programs and places --------------------------------------------------------

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring program(const wchar_t* name) {
  return beside_this(name);
}

// --- Texts ----------------------------------------------------------------------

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

std::string text_in_language(DWORD code, DWORD language) {
  wchar_t message[300];
  const DWORD flags =
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = FormatMessageW(flags, nullptr, code, language, message, 300, nullptr);
  while (length > 0 && (message[length - 1] == L'\r' || message[length - 1] == L'\n')) --length;
  return utf8(std::wstring_view(message, length));
}

std::string system_text(DWORD code) {
  for (DWORD language : {kUsEnglish, kDefaultLanguage}) {
    std::string text = text_in_language(code, language);
    if (!text.empty()) return text;
  }
  return "winapi error #" + std::to_string(code);
}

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

// --- The launcher's own words ---------------------------------------------------

namespace {

nvim_here::TextView as_text(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

std::string report_first_line(const nvim_here::Failure& failure, std::optional<std::string> given) {
  auto text_of = [&given](std::uint32_t code) {
    const std::wstring text = utf16(given ? *given : system_text(code));
    return nvim_here::Text(as_text(text));
  };
  const nvim_here::Text heading = nvim_here::report_heading(failure, {}, text_of);
  const nvim_here::Text first = heading.substr(0, heading.find(u'\n'));
  return utf8(std::wstring_view(reinterpret_cast<const wchar_t*>(first.data()), first.size()));
}

std::string exit_status_line(DWORD exit_code) {
  return report_first_line({.kind = nvim_here::Failure::Kind::editor_failed, .code = exit_code});
}

std::string start_failed_line(std::wstring_view editor, DWORD code,
                              std::optional<std::string> system_text) {
  return report_first_line(
      {.kind = nvim_here::Failure::Kind::start_failed, .code = code, .subject = as_text(editor)},
      std::move(system_text));
}

std::string not_found_line(std::wstring_view editor, std::optional<DWORD> code) {
  using enum nvim_here::Failure::Kind;
  return report_first_line({.kind = code ? look_up_failed : no_file_found,
                            .code = code.value_or(0),
                            .subject = as_text(editor)});
}

// --- Which run this is ----------------------------------------------------------

bool is_set(const wchar_t* variable) {
  wchar_t value[8];
  return GetEnvironmentVariableW(variable, value, 8) > 0;
}

bool has_console_tests() {
  if (!is_set(L"NVIM_HERE_CONSOLE_TESTS")) return false;
  // Asked for, but run where there is no console to be had.
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

// --- Files ----------------------------------------------------------------------

std::vector<std::wstring> make_directories(const std::wstring& directory) {
  if (directory.size() <= 3 || exists(directory)) return {};
  std::vector<std::wstring> made = make_directories(parent_of(directory));
  if (CreateDirectoryW(directory.c_str(), nullptr)) made.push_back(directory);
  return made;
}

std::wstring scratch_directory() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const bool failing_starts =
      is_set(L"NVIM_HERE_FAILED_STARTS") || is_set(L"NVIM_HERE_FAILED_EDITOR_STARTS");
  const wchar_t* run = is_set(L"NVIM_HERE_CONSOLE_TESTS")    ? L"-console"
                       : is_set(L"NVIM_HERE_OTHER_LANGUAGE") ? L"-other-language"
                       : failing_starts                      ? L"-failing-starts"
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

void write_file(const std::wstring& path, const std::string& contents) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  CloseHandle(file);
}

// --- Launching ------------------------------------------------------------------

namespace {

std::vector<std::wstring> own_environment() {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

// Starts failed on purpose, as Wine's fail now and then, so that a check can
// see the harness make them again and the count of retries fail the run:
// NVIM_HERE_FAILED_STARTS=N fails the harness's own start of the launcher in
// each of the run's first N launches; NVIM_HERE_FAILED_EDITOR_STARTS=M then
// the launcher's start of the editor in each of the M launches after those,
// as the launcher reports it.
enum class Planted { nothing, launcher_start, editor_start };

unsigned long planted_count(const wchar_t* variable) {
  wchar_t value[16];
  const DWORD length = GetEnvironmentVariableW(variable, value, 16);
  return length > 0 && length < 16 ? std::wcstoul(value, nullptr, 10) : 0;
}

unsigned long failed_starts_planted() {
  static const unsigned long planted = planted_count(L"NVIM_HERE_FAILED_STARTS");
  return planted;
}

unsigned long failed_editor_starts_planted() {
  static const unsigned long planted = planted_count(L"NVIM_HERE_FAILED_EDITOR_STARTS");
  return planted;
}

bool plants_failures() {
  return failed_starts_planted() + failed_editor_starts_planted() > 0;
}

// What fails on purpose in a new launch. Only its first start may, so that
// Wine's own failures, which may come among its other starts, cannot bring
// on more planted ones.
Planted fails_on_purpose() {
  static unsigned long launches = 0;
  if (launches == failed_starts_planted() + failed_editor_starts_planted()) {
    return Planted::nothing;
  }
  return ++launches <= failed_starts_planted() ? Planted::launcher_start : Planted::editor_start;
}

// The value of `name` in the launch's environment, or empty.
std::wstring variable_of(const Launch& launch, const std::wstring& name) {
  const std::wstring prefix = name + L"=";
  const std::vector<std::wstring>& entries = launch.environment ? *launch.environment : launch.extra;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (entry->rfind(prefix, 0) == 0) return entry->substr(prefix.size());
  }
  return {};
}

// Starts `launch` once and waits for it; or, failing on purpose, gives what
// a start that Wine failed gives, without starting anything: for the
// harness's own start, no process; for the launcher's start of the editor,
// the launcher's report of that, in its own words.
Ran run_once(const Launch& launch, Planted planted) {
  Ran ran;
  ran.directory = launch.directory.empty() ? scratch_directory() : launch.directory;
  if (planted == Planted::launcher_start) {
    ran.started = false;
    ran.start_error = ERROR_INTERNAL_ERROR;
    return ran;
  }
  if (planted == Planted::editor_start) {
    ran.exit_code = 2;
    ran.err = start_failed_line(kEditor, ERROR_INTERNAL_ERROR) +
              "\n\nraised in start_child\n\tat child_process.cpp:1\ncall stack:\n";
    return ran;
  }
  const std::wstring scratch = scratch_directory();
  // What the stand-in writes there afterwards is this launch's report.
  if (const std::wstring report = variable_of(launch, L"STANDIN_REPORT"); !report.empty()) {
    DeleteFileW(report.c_str());
  }
  write_file(scratch + L"\\stdin.txt", launch.input);
  HANDLE input = inheritable_file(scratch + L"\\stdin.txt", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable_file(scratch + L"\\stdout.txt", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritable_file(scratch + L"\\stderr.txt", GENERIC_WRITE, CREATE_ALWAYS);
  auto handle_of = [out](const Stream& stream, HANDLE own_file) {
    switch (stream.kind) {
      case Stream::Kind::own_file:
        return own_file;
      case Stream::Kind::output_file:
        return out;
      case Stream::Kind::value:
        return stream.value;
    }
    return own_file;
  };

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
  startup.hStdOutput = handle_of(launch.output, out);
  startup.hStdError = handle_of(launch.error, err);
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
// of the editor failed with the system's text for `code`: a line that reads
// as the launcher's first line for that failure, whatever editor it names.
// The line is the launcher's own rule code's, made for a stand-in path and
// cut where the path goes.
bool launcher_could_not_start_because(const Ran& ran, DWORD code) {
  static constexpr wchar_t kStandInPath[] = L"\x1\x2";
  const std::string line = start_failed_line(kStandInPath, code);
  const std::size_t path_at = line.find(utf8(kStandInPath));
  const std::string before = line.substr(0, path_at);
  const std::string after = line.substr(path_at + utf8(kStandInPath).size()) + "\n";
  for (const std::string* stream : {&ran.err, &ran.out}) {
    for (std::size_t start = stream->find(before); start != std::string::npos;
         start = stream->find(before, start + 1)) {
      const std::size_t end = stream->find('\n', start);
      if (end == std::string::npos) break;
      const std::string first_line = stream->substr(start, end + 1 - start);
      if (first_line.size() >= before.size() + after.size() &&
          first_line.compare(first_line.size() - after.size(), after.size(), after) == 0) {
        return true;
      }
    }
  }
  return false;
}

// --- What a failed case shows ---------------------------------------------------

// Each launch of the running case, as it ended: a failed case shows them all,
// so that its cause can be read from the log whatever its checks printed.
struct LaunchSeen {
  Launch launch;
  Ran ran;
  Planted failed_on_purpose = Planted::nothing;
  std::string editor_report;  // the file in STANDIN_REPORT, when one was named
  bool editor_reported = false;
};
std::vector<LaunchSeen> launches_of_this_case;

// `text`'s lines, indented, its bytes as they came, up to a few thousand.
void print_lines(const std::string& text) {
  constexpr std::size_t kShown = 2000;
  for (const std::string& line : lines_of(text.substr(0, kShown))) {
    std::printf("        | %s\n", line.c_str());
  }
  if (text.size() > kShown) std::printf("        | ... and %zu bytes more\n", text.size() - kShown);
}

void print_stream(const char* name, const Stream& stream, const std::string& contents) {
  switch (stream.kind) {
    case Stream::Kind::own_file:
      std::printf("      %s: %zu bytes%s\n", name, contents.size(), contents.empty() ? "" : ":");
      print_lines(contents);
      return;
    case Stream::Kind::output_file:
      std::printf("      %s: the file of standard output, above\n", name);
      return;
    case Stream::Kind::value:
      std::printf("      %s: the handle value 0x%llx, not read here\n", name,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(stream.value)));
      return;
  }
}

class LaunchLog : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { launches_of_this_case.clear(); }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (info.result()->Failed() && !launches_of_this_case.empty()) {
      std::printf("[ LAUNCHES ] %zu, as each ended:\n", launches_of_this_case.size());
      int number = 0;
      for (const LaunchSeen& seen : launches_of_this_case) {
        const std::wstring& program = seen.launch.program;
        std::printf("  %d. %s%s: ", ++number,
                    utf8(program.substr(program.find_last_of(L'\\') + 1)).c_str(),
                    utf8(seen.launch.arguments).c_str());
        if (!seen.ran.started) {
          std::printf("not started: error %lu, %s%s\n", seen.ran.start_error,
                      system_text(seen.ran.start_error).c_str(),
                      seen.failed_on_purpose != Planted::nothing ? " (on purpose)" : "");
          continue;
        }
        std::printf("exit status %lu (0x%lx)\n", seen.ran.exit_code, seen.ran.exit_code);
        print_stream("standard output", seen.launch.output, seen.ran.out);
        print_stream("standard error", seen.launch.error, seen.ran.err);
        const std::wstring report_path = variable_of(seen.launch, L"STANDIN_REPORT");
        if (report_path.empty()) continue;
        if (!seen.editor_reported) {
          std::printf("      the editor's report, %s: none: the editor did not run\n",
                      utf8(report_path).c_str());
        } else {
          // Its environment is left out: a case that reads it says what it found.
          std::string shown;
          std::size_t left_out = 0;
          for (const std::string& line : lines_of(seen.editor_report)) {
            if (line.rfind("env=", 0) == 0) {
              ++left_out;
            } else {
              shown += line + "\n";
            }
          }
          std::printf("      the editor's report, %s, without its %zu env lines:\n",
                      utf8(report_path).c_str(), left_out);
          print_lines(shown);
        }
      }
    }
    launches_of_this_case.clear();
    std::fflush(stdout);
  }
};

// --- Retries --------------------------------------------------------------------

// The launches made again, one entry a retry, by the case they were made in.
// A few are Wine's bad luck; more say that the launcher fails now and then,
// which no single case would show.
struct Retry {
  std::string in_case;
  bool planted;  // made for a start failed on purpose
};
std::vector<Retry> retries;

// While starts fail on purpose the limit is applied to those alone: Wine's
// own, which come on top of them at random, are shown and not counted, so
// that the count is exactly the one planted.
class RetryCount : public testing::Environment {
 public:
  void TearDown() override {
    const bool planting = plants_failures();
    std::size_t counted = 0;
    std::string cases;
    std::string uncounted;
    for (const Retry& retry : retries) {
      if (!planting || retry.planted) {
        ++counted;
        cases += " " + retry.in_case;
      } else {
        uncounted += " " + retry.in_case;
      }
    }
    std::printf("[ RETRIES  ] %zu, at most %zu:%s", counted, kRetriesAllowed, cases.c_str());
    if (planting) {
      std::printf("; and of Wine's own, not counted while starts fail on purpose, %zu:%s",
                  retries.size() - counted, uncounted.c_str());
    }
    std::printf("\n");
    EXPECT_LE(counted, kRetriesAllowed) << "launches made again:" << cases;
  }
};

}  // namespace

// Wine's process creation fails now and then with ERROR_INTERNAL_ERROR, for
// any caller and no fault of its: the new process ended before it had
// started, because it could not map a page that Wine keeps at a fixed
// address ("failed to map the shared user data") where the kernel had put
// something else (wine-run prevents that where the system lets it). Where
// this test's own start of the launcher failed so, the launch is made again,
// up to twice; where the launcher reports that its start of the editor failed
// so, once. A start failed on purpose is taken for one of Wine's and made
// again, on top of those.
// Each retry is said in the test's output and counted; every other outcome
// stands as it came, on the first try.
Ran run(const Launch& launch) {
  int own_retries = 2;
  int launcher_retries = 1;
  for (Planted planted = fails_on_purpose();; planted = Planted::nothing) {
    Ran ran = run_once(launch, planted);
    LaunchSeen seen{launch, ran, planted};
    if (const std::wstring report = variable_of(launch, L"STANDIN_REPORT"); !report.empty()) {
      seen.editor_reported = exists(report);
      seen.editor_report = file_contents(report);
    }
    launches_of_this_case.push_back(std::move(seen));
    const char* why = nullptr;
    if (!ran.started && ran.start_error == ERROR_INTERNAL_ERROR &&
        (planted == Planted::launcher_start || own_retries-- > 0)) {
      why = planted == Planted::launcher_start
                ? "this test failed its start of the launcher on purpose"
                : "this test could not start the launcher";
    } else if (ran.started && launcher_could_not_start_because(ran, ERROR_INTERNAL_ERROR) &&
               launcher_retries-- > 0) {
      why = planted == Planted::editor_start
                ? "the launcher could not start the editor, failed on purpose"
                : "the launcher could not start the editor";
    }
    if (why == nullptr) {
      EXPECT_TRUE(ran.started) << "could not start the launcher: error " << ran.start_error << ", "
                               << system_text(ran.start_error);
      return ran;
    }
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const bool on_purpose = planted != Planted::nothing;
    retries.push_back({std::string(info->test_suite_name()) + "." + info->name(), on_purpose});
    std::printf("[ RETRY    ] %s: error %u, %s; launching again\n", why,
                static_cast<unsigned>(ERROR_INTERNAL_ERROR),
                on_purpose ? "planted" : "Wine's internal error");
    std::fflush(stdout);
  }
}

std::vector<std::wstring> environment_with(std::vector<std::wstring> entries) {
  entries.push_back(L"SystemRoot=C:\\windows");
  return entries;
}

// --- What came back -------------------------------------------------------------

StandInReport parse_report(const std::string& text) {
  StandInReport report;
  for (std::string line : lines_of(text)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      report[line.substr(0, equals)].push_back(line.substr(equals + 1));
    }
  }
  return report;
}

std::string one(const StandInReport& report, const std::string& key) {
  auto found = report.find(key);
  if (found == report.end() || found->second.size() != 1) {
    ADD_FAILURE() << "the report has no single " << key;
    return {};
  }
  return found->second.front();
}

namespace {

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

}  // namespace

std::vector<std::string> environment_seen(const StandInReport& report) {
  auto found = report.find("env");
  return found == report.end() ? std::vector<std::string>() : found->second;
}

std::vector<std::wstring> launcher_environment_rule(const std::vector<std::wstring>& entries) {
  std::vector<nvim_here::TextView> views;
  for (const std::wstring& entry : entries) {
    views.emplace_back(reinterpret_cast<const char16_t*>(entry.data()), entry.size());
  }
  const nvim_here::Text block = nvim_here::child_environment_block(
      views, nvim_here::win32::fold_names, nvim_here::win32::windows_directory());
  std::vector<std::wstring> kept;
  for (nvim_here::TextView entry : nvim_here::split_environment_block(block)) {
    kept.emplace_back(reinterpret_cast<const wchar_t*>(entry.data()), entry.size());
  }
  return kept;
}

namespace {

// The environment the stand-in sees when this process starts it with
// exactly `entries`, as the platform gives it.
std::vector<std::string> seen_when_started_directly(const std::vector<std::wstring>& entries) {
  const Ran control = run({.program = program(L"stand-in.exe"), .environment = entries});
  EXPECT_EQ(control.exit_code, 0u) << "the stand-in, started directly: " << control.err;
  return environment_seen(parse_report(control.out));
}

}  // namespace

std::vector<std::string> environment_through_controls(const std::vector<std::wstring>& entries) {
  std::vector<std::wstring> launchers_own;
  for (const std::string& entry : seen_when_started_directly(entries)) {
    launchers_own.push_back(unescaped(entry));
  }
  return seen_when_started_directly(launcher_environment_rule(launchers_own));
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

// Both environments are the cases': the fixtures first, the count of
// retries last; and the launches of each case that fails, shown before its
// end is.
testing::Environment* const fixtures = testing::AddGlobalTestEnvironment(new Fixtures);
testing::Environment* const retry_count = testing::AddGlobalTestEnvironment(new RetryCount);
const bool launch_log = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new LaunchLog);
  return true;
}();
