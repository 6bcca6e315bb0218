// What the end-to-end cases are built on: the programs under test and the
// places they start, launching one exactly as a Windows program would, and
// reading back what the stand-in editor received and what the launcher
// reported. Expected error texts come from the running system, never from
// a fixed sentence.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "beside_this.hpp"
#include "rules/failure.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- Programs and places --------------------------------------------------------

// A program of the suite's, which lies beside this one (or under it, as
// "bench\\...").
std::wstring program(const wchar_t* name);

// The editor paths the test launchers are built for (kEditor and the rest,
// listed in tests/e2e/CMakeLists.txt), and the limit on retried launches.
// The stand-in editor is laid where one is wanted, so that no case touches
// the editor of the machine the tests run on.
#include "e2e_settings.hpp"

// Puts `contents` at `path`, with the directories it needs, and a mark
// beside it (fixture_mark) that names what it laid. A file there already is
// replaced only where the mark names it: the suite laid it, in this build or
// another, and nobody has changed it since. Where the path holds anything
// else, that is left as it is and the case fails, naming the path.
void lay_fixture(const std::wstring& path, const std::string& contents);
std::wstring fixture_mark(const std::wstring& path);

// Lays the stand-in editor and the other files at the paths above, and
// makes sure of the paths that must hold nothing. A file it did not lay is
// never changed: where a path holds something else, it fails, naming it.
// Registered as a global environment of the cases.
class Fixtures : public testing::Environment {
 public:
  void SetUp() override;
};

// --- Texts ----------------------------------------------------------------------

// Text as the launcher writes it to a file: UTF-8.
std::string utf8(std::wstring_view text);
std::wstring utf16(const std::string& text);

inline constexpr DWORD kUsEnglish = 0x409;
inline constexpr DWORD kDefaultLanguage = 0;

// The system's text for an error code in `language`, or empty when it has
// none, in UTF-8 and without the line break at its end.
std::string text_in_language(DWORD code, DWORD language);

// The system's text for an error code as a report should carry it: in US
// English where the system has that, else in its own language.
std::string system_text(DWORD code);

// The error code with which starting `path` fails here.
DWORD error_of_starting(const wchar_t* path);

// --- The launcher's own words ---------------------------------------------------

// The first line of the report the launcher writes for `failure`, in UTF-8,
// made by the launcher's own rule code (src/rules/failure.*), with
// `system_text` as the system's text for the failure's code, or else what
// system_text() gives for it: the cases check where the launcher puts its
// words, and the unit tests what they are.
std::string report_first_line(const nvim_here::Failure& failure,
                              std::optional<std::string> system_text = std::nullopt);

// The editor ended with `exit_code`.
std::string exit_status_line(DWORD exit_code);
// Starting `editor` failed with the system's error `code`.
std::string start_failed_line(std::wstring_view editor, DWORD code,
                              std::optional<std::string> system_text = std::nullopt);
// `editor` was looked for and not found: with `code`, only the path itself
// was looked for and the system said why; without, no file was found.
std::string not_found_line(std::wstring_view editor, std::optional<DWORD> code = std::nullopt);

// --- Which run this is ----------------------------------------------------------

// Whether the variable is set: CTest and run-tests.cmd say so for the runs
// that need a particular system.
bool is_set(const wchar_t* variable);

// The run for the cases that need a console (NVIM_HERE_CONSOLE_TESTS),
// where there is one.
bool has_console_tests();

// --- Files ----------------------------------------------------------------------

// A directory of the case's own, under the temporary directory. The suite
// runs more than once at the same time (on a console, in another language),
// so each of those runs has directories of its own.
std::wstring scratch_directory();

bool exists(const std::wstring& path);

// Makes `directory` and those above it that are missing; gives the ones it
// made, outermost first.
std::vector<std::wstring> make_directories(const std::wstring& directory);

HANDLE inheritable_file(const std::wstring& path, DWORD access, DWORD disposition);
void write_file(const std::wstring& path, const std::string& contents);

// --- Launching ------------------------------------------------------------------

// A standard output or error for the launcher: a file of the case's own
// (standard output to stdout.txt, standard error to stderr.txt), the same
// file as standard output (as after 2>&1), or a value given as it is.
struct Stream {
  enum class Kind { own_file, output_file, value } kind = Kind::own_file;
  HANDLE value = nullptr;
};
inline Stream same_as_output() {
  return {Stream::Kind::output_file};
}
inline Stream given(HANDLE value) {
  return {Stream::Kind::value, value};
}

struct Launch {
  std::wstring program = ::program(L"nvim-here-test.exe");
  std::wstring arguments;  // after the program's name
  // The exact environment; when unset, this process's own plus `extra`.
  std::optional<std::vector<std::wstring>> environment;
  std::vector<std::wstring> extra;
  std::string input;
  std::wstring directory;  // empty: the scratch directory
  Stream output;
  Stream error;
  DWORD creation_flags = 0;
};

struct Ran {
  DWORD process_id = 0;  // the launcher's
  DWORD exit_code = 0;
  std::string out;  // what its own files received
  std::string err;
  std::wstring directory;
  bool started = true;
  DWORD start_error = ERROR_SUCCESS;  // when this test could not start it
};

// Starts the launch, inheriting every inheritable handle of this process,
// and waits for it; a launch that Wine could not make is made again. A case
// that fails lists each of its launches as it ended, after its failures.
Ran run(const Launch& launch);

// An exact environment of `entries` and the SystemRoot that Windows
// programs expect.
std::vector<std::wstring> environment_with(std::vector<std::wstring> entries);

// --- What came back -------------------------------------------------------------

// The stand-in's report: every value of each key, in order.
using StandInReport = std::map<std::string, std::vector<std::string>>;
StandInReport parse_report(const std::string& text);

// The one value of `key`; a failure when there is none or more.
std::string one(const StandInReport& report, const std::string& key);

// The editor's environment as it saw it: every entry, in the block's order.
std::vector<std::string> environment_seen(const StandInReport& report);

// The launcher's rule for its editor's environment, applied to `entries`:
// the launcher's own code for it (src/rules/environment.*, with the name
// folding and the Windows directory it takes from the system), so that the
// cases have one oracle and the unit tests say what the rule is.
std::vector<std::wstring> launcher_environment_rule(const std::vector<std::wstring>& entries);

// What the editor should see when the launcher is started with exactly
// `entries`, learnt from the platform rather than from a list of what it
// adds to each process: the stand-in, started directly with `entries`,
// shows what the launcher's own environment holds; the rule applied to that,
// and the stand-in started directly with the result, shows what the editor
// should see. Whatever the platform adds, overrides or moves when it starts
// a process shows on both sides, in the same place.
std::vector<std::string> environment_through_controls(const std::vector<std::wstring>& entries);

std::vector<std::string> lines_of(const std::string& text);

// Checks the whole failure report, which says it was raised in the function
// `raised_in`, and gives its first line.
std::string panic_line(const Ran& ran, const std::string& raised_in);
