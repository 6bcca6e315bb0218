// End-to-end cases: each starts a built launcher exactly as a Windows
// program would, and reads what the stand-in editor it started received.
#include <windows.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "editor_path.hpp"
#include "harness.hpp"
#include "report_text.hpp"

namespace {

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
  const std::pair<const wchar_t*, DWORD> cases[] = {
      {L"1", 1}, {L"2", 2}, {L"65535", 65535}, {L"65536", 65536}, {L"0xC0000005", 0xC0000005},
  };
  for (const auto& [given, code] : cases) {
    Ran ran = run({.extra = {std::wstring(L"STANDIN_EXIT_CODE=") + given}});
    EXPECT_EQ(panic_line(ran, "main"), exit_status_line(code));
    EXPECT_NE(ran.err.find("\tnvim-here-test.exe+0x"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out.rfind("image=", 0), 0u) << "the editor ran first";
  }
}

// --- Starting fails ------------------------------------------------------------

TEST(StartFailure, PathextDecidesWhetherTheMissingEditorIsStartedOrLookedFor) {
  const std::string created = start_failed_line(kMissingEditor, error_of_starting(kMissingEditor));
  GetFileAttributesW(kMissingEditor);
  const std::string looked_up = not_found_line(kMissingEditor, GetLastError());
  struct Case {
    std::vector<std::wstring> environment;  // and SystemRoot
    std::string first_line;
    std::string raised_in;
  };
  const Case cases[] = {
      // With .exe listed, the path is started as it is, and creating the
      // process fails.
      {{L"PATHEXT=.COM;.EXE;.BAT"}, created, "start_child"},
      {{L"PATHEXT="}, created, "start_child"},
      {{L"PATHEXT=.exe"}, created, "start_child"},
      // Longer than the launcher's first guess at a value's length, with .EXE
      // at its end.
      {{L"PATHEXT=.COM;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC;.CPL;.PY;.PYW;.EXE"},
       created,
       "start_child"},
      // Unset, it stands for the system's list, which has .exe.
      {{}, created, "start_child"},
      // Without it, the file is looked for, and not found.
      {{L"PATHEXT=.COM;.BAT"}, not_found_line(kMissingEditor), "start_editor"},
      // With no extension at all, the one look-up says why.
      {{L"PATHEXT=;;"}, looked_up, "start_editor"},
  };
  for (const Case& c : cases) {
    const std::string pathext = c.environment.empty() ? "(unset)" : utf8(c.environment[0]);
    Ran ran = run({.program = program(L"nvim-here-missing.exe"),
                   .environment = environment_with(c.environment)});
    EXPECT_EQ(panic_line(ran, c.raised_in), c.first_line) << pathext;
    EXPECT_EQ(ran.out, "") << pathext;
  }
}

TEST(StartFailure, AFileThatIsNoProgramGivesTheSystemsTextWithItsInsertAsItStands) {
  const DWORD code = error_of_starting(kNotAProgramEditor);
  const std::string text = system_text(code);
  ASSERT_NE(text.find("%1"), std::string::npos) << "error " << code << ": " << text;
  Ran ran = run({.program = program(L"nvim-here-not-a-program.exe"),
                 .environment = environment_with({L"PATHEXT=.COM;.EXE"})});
  EXPECT_EQ(panic_line(ran, "start_child"), start_failed_line(kNotAProgramEditor, code));
}

TEST(StartFailure, AReportToAFileIsUtf8) {
  const DWORD code = error_of_starting(kMissingLettersEditor);
  Ran ran = run({.program = program(L"nvim-here-missing-letters.exe")});
  EXPECT_EQ(panic_line(ran, "start_child"), start_failed_line(kMissingLettersEditor, code));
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
  Ran ran = run({.program = program(L"nvim-here-missing.exe")});
  EXPECT_EQ(panic_line(ran, "start_child"), start_failed_line(kMissingEditor, code, english));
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
  Ran ran = run({.program = program(L"nvim-here-bare.exe"),
                 .environment = environment_with({L"PATHEXT=.BAT;.CMD;.EXE;.COM"})});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(std::wstring(kBareEditor) + L".exe"));
  // The editor is still told the path as it was written.
  EXPECT_EQ(report["arg"], (std::vector<std::string>{escaped(kBareEditor), "."}));
}

// --- Environment ---------------------------------------------------------------

// The entries, each as the stand-in writes it.
std::vector<std::string> escaped_all(const std::vector<std::wstring>& entries) {
  std::vector<std::string> out;
  for (const std::wstring& entry : entries) out.push_back(escaped(entry));
  return out;
}

std::string systemroot_added() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemWindowsDirectoryW(directory, MAX_PATH);
  return escaped(L"SYSTEMROOT=" + std::wstring(directory, length));
}

// Starts the launcher with exactly `entries` and wants the editor to see
// what the stand-in sees when started directly with the launcher's rule
// applied to its own environment (environment_through_controls), and
// the rule to give `by_the_rule` for `entries` as they stand: so that
// each case says what it means, and the platform's own additions are
// learnt from the platform. Gives the editor's report.
StandInReport expect_environment(const std::vector<std::wstring>& entries,
                                 const std::vector<std::string>& by_the_rule) {
  EXPECT_EQ(escaped_all(launcher_environment_rule(entries)), by_the_rule);
  const Ran ran = run({.environment = entries});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  StandInReport report = parse_report(ran.out);
  EXPECT_EQ(environment_seen(report), environment_through_controls(entries));
  return report;
}

TEST(Environment, RepeatedNamesKeepTheirLastEntryAndOddEntriesPass) {
  const std::wstring lone_surrogate(L"SURROGATE=\xD800 and \xDFFF", 17);
  // Names are the same without regard to case beyond ASCII too, as Windows
  // compares them: "\u00C9t\u00E9" and "\u00E9T\u00C9" are one name.
  expect_environment({L"Dup=first", L"\u00C9t\u00E9=summer", L"=C:=C:\\one", L"ALONE",
                      L"=D:=D:\\two", L"DUP=second", L"\u00E9T\u00C9=winter", L"ALONE",
                      L"=C:=C:\\three", lone_surrogate, L"dup=third"},
                     {"ALONE", "=D:=D:\\\\two", "\\u00e9T\\u00c9=winter", "ALONE",
                      "=C:=C:\\\\three", escaped(lone_surrogate), "dup=third", systemroot_added()});
}

TEST(Environment, ALeadingEqualsBelongsToTheName) {
  struct Case {
    std::vector<std::wstring> entries;
    std::vector<std::string> by_the_rule;  // and SYSTEMROOT, added
  };
  const Case cases[] = {
      // A per-drive directory is named "=C:".
      {{L"=C:=C:\\x"}, {"=C:=C:\\\\x"}},
      // These are named by the empty name...
      {{L"=x"}, {"=x"}},
      {{L"="}, {"="}},
      // ...which they share: only the last of them is left.
      {{L"=first", L"=", L"=second"}, {"=second"}},
      {{L"=C:=C:\\x", L"=x", L"=", L"=C:=C:\\y"}, {"=", "=C:=C:\\\\y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(escaped_all(c.entries)));
    std::vector<std::string> by_the_rule = c.by_the_rule;
    by_the_rule.push_back(systemroot_added());
    expect_environment(c.entries, by_the_rule);
  }
}

TEST(Environment, NamesThatDifferBeyondTheBasicPlaneStayApart) {
  // U+10428 and U+10400, lower and upper case of one letter, as surrogate
  // pairs: Windows compares the units and finds them different.
  const std::wstring lower = L"\xD801\xDC28=lower";
  const std::wstring upper = L"\xD801\xDC00=upper";
  expect_environment({lower, upper}, {escaped(lower), escaped(upper), systemroot_added()});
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
  expected.push_back(systemroot_added());
  expect_environment(entries, expected);
}

TEST(Environment, ValuesLongerThanTheFirstGuessArriveAndStillFindTheEditor) {
  // Windows' own list with what a Python install adds: 67 characters.
  const std::wstring pathext =
      L"PATHEXT=.COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC;.CPL;.PY;.PYW";
  const std::wstring unrelated = L"UNRELATED=" + std::wstring(5'000, L'u');
  const std::vector<std::wstring> entries = environment_with({pathext, unrelated});
  const StandInReport report = expect_environment(entries, escaped_all(entries));
  EXPECT_EQ(one(report, "image"), escaped(kEditor));
}

TEST(Environment, WithoutSystemrootTheEditorGetsTheWindowsDirectory) {
  const StandInReport report =
      expect_environment({L"PATHEXT=.COM;.EXE"}, {"PATHEXT=.COM;.EXE", systemroot_added()});
  // The values of every entry of that name in the editor's block. (Wine
  // sets SystemRoot itself in each process it starts, over the launcher's
  // entry: there this shows only that one entry is left, and the unit tests
  // check the directory the launcher adds. Windows leaves the entry as the
  // launcher made it, and the comparison with the stand-in started directly
  // sees all of it.)
  std::vector<std::string> values;
  for (const std::string& entry : environment_seen(report)) {
    std::string name = entry.substr(0, entry.find('='));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "SYSTEMROOT") values.push_back(entry.substr(entry.find('=') + 1));
  }
  const std::string added = systemroot_added();
  EXPECT_EQ(values, (std::vector<std::string>{added.substr(added.find('=') + 1)}));
}

// --- Handles -------------------------------------------------------------------

// The Console cases need a console, which Wine gives a program that runs on
// a terminal: CTest runs them once more under script(1), and run-tests.cmd
// from its console, with NVIM_HERE_CONSOLE_TESTS set. Elsewhere they are
// skipped.
class Console : public testing::Test {
 protected:
  void SetUp() override {
    if (!has_console_tests()) GTEST_SKIP() << "needs a console";
  }
};

TEST(Handles, OnlyTheStandardHandlesReachTheEditor) {
  const std::wstring probe_path = scratch_directory() + L"\\probe.txt";
  HANDLE probe = inheritable_file(probe_path, GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  const std::wstring probe_variable =
      L"STANDIN_PROBE_HANDLE=" + std::to_wstring(reinterpret_cast<std::uintptr_t>(probe));

  // Started directly, the stand-in does see the file through the handle...
  Ran direct = run({.program = program(L"stand-in.exe"), .extra = {probe_variable}});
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
                 .error = same_as_output()});
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out.rfind("image=", 0), 0u) << ran.out;
  const std::string said = "last words\n";
  const std::size_t report_start = ran.out.rfind(said);
  ASSERT_NE(report_start, std::string::npos) << ran.out;
  const Ran report{.exit_code = ran.exit_code, .err = ran.out.substr(report_start + said.size())};
  EXPECT_EQ(panic_line(report, "main"), exit_status_line(3));
}

// Both output handles missing: the editor still starts, with the substitute
// for each (`substitute`, the kind the stand-in reports), which takes what
// the editor writes.
void missing_output_handles_are_replaced(DWORD creation_flags, const std::string& substitute) {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_WRITE_OUTPUTS=1"},
                 .output = given(INVALID_HANDLE_VALUE),
                 .error = given(nullptr),
                 .creation_flags = creation_flags});
  EXPECT_EQ(ran.exit_code, 0u);
  auto report = parse_report(file_contents(report_path));
  EXPECT_EQ(one(report, "stdout"), substitute);
  EXPECT_EQ(one(report, "stderr"), substitute);
  EXPECT_EQ(one(report, "stdout_write"), "ok");
  EXPECT_EQ(one(report, "stderr_write"), "ok");
}

// Without a console, the null device.
TEST(Handles, MissingOutputHandlesAreReplacedWithoutAConsole) {
  missing_output_handles_are_replaced(DETACHED_PROCESS, "char");
}

TEST_F(Console, MissingOutputHandlesAreReplacedByTheConsole) {
  missing_output_handles_are_replaced(0, "console");
}

// Standard output given, standard error missing: the editor still starts,
// with the launcher's output and the substitute (`substitute`, the kind the
// stand-in reports) as its error.
void only_standard_error_missing(DWORD creation_flags, const std::string& substitute) {
  Ran ran = run({.extra = {L"STANDIN_WRITE_OUTPUTS=1"},
                 .error = given(nullptr),
                 .creation_flags = creation_flags});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  // (The stand-in's first byte, written before its report, starts the
  // first line, which no check reads.)
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "stdout").rfind("disk:", 0), 0u) << ran.out;
  EXPECT_EQ(one(report, "stderr"), substitute);
  EXPECT_EQ(one(report, "stderr_write"), "ok");
}

TEST(Handles, OnlyAMissingStandardErrorIsReplacedWithoutAConsole) {
  only_standard_error_missing(DETACHED_PROCESS, "char");
}

TEST_F(Console, OnlyAMissingStandardErrorIsReplacedByTheConsole) {
  only_standard_error_missing(0, "console");
}

TEST_F(Console, AStandardHandleTheParentDidNotLetTheLauncherInheritIsReplaced) {
  // A handle of the parent's own, not inheritable: in the launcher its value
  // names nothing.
  HANDLE own = CreateFileW((scratch_directory() + L"\\not-inherited.txt").c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(own, INVALID_HANDLE_VALUE);
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path}, .output = given(own)});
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
                     .output = given(reinterpret_cast<HANDLE>(value))});
    EXPECT_EQ(small.exit_code, 0u) << "value " << std::hex << value << ": " << small.err;
    EXPECT_NE(one(parse_report(file_contents(report_path)), "stdout"), "char")
        << "value " << std::hex << value << " became the null device";
  }
}

// A small value passed as standard error, which names no handle of the
// launcher's when it starts, and the editor ends with a failure: the report
// goes to the substitute or nowhere, never to whatever that value names by
// the time the run ends. The launcher opens and closes handles as it runs,
// and which of them are still open at the end is its own business; so
// while it waits, the editor puts a handle to a file of the case's into the
// launcher at that value, as if the launcher had opened it. A launcher that
// looked its standard error up again at the end would write its report
// there. (Values that name a handle of the launcher's from its start go on
// to the editor as its standard error, as any handle of the launcher's
// would, and the value is then taken: those values tell nothing.)
void report_never_goes_to_a_value_set_aside() {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  const std::wstring trap_path = scratch_directory() + L"\\trap.txt";
  int planted = 0;
  for (std::uintptr_t value = 4; value < 0x80; value += 4) {
    DeleteFileW(report_path.c_str());
    write_file(trap_path, "");
    wchar_t plant[32];
    std::swprintf(plant, 32, L"0x%llx;", static_cast<unsigned long long>(value));
    Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_EXIT_CODE=5",
                             L"STANDIN_PLANT_IN_PARENT=" + std::wstring(plant) + trap_path},
                   .error = given(reinterpret_cast<HANDLE>(value))});
    EXPECT_EQ(ran.exit_code, 2u) << "value " << std::hex << value;
    if (!exists(report_path)) {
      // The launcher's report, if it wrote one, went where nothing reads it.
      ADD_FAILURE() << "value " << std::hex << value << ": the editor did not run";
      continue;
    }
    const auto report = parse_report(file_contents(report_path));
    const std::string outcome = one(report, "planted");
    EXPECT_TRUE(outcome == "yes" || outcome == "taken")
        << "value " << std::hex << value << ": " << outcome;
    if (outcome == "yes") ++planted;
    EXPECT_EQ(file_contents(trap_path), "")
        << "value " << std::hex << value << ": the report went to a handle opened after the start";
  }
  // Else nothing was tried.
  EXPECT_GT(planted, 0);
}

TEST_F(Console, AReportNeverGoesToAStandardErrorValueSetAside) {
  report_never_goes_to_a_value_set_aside();
}

TEST(Handles, AFailureWithNowhereToReportStillEndsWithTwo) {
  const std::wstring report_path = scratch_directory() + L"\\report.txt";
  Ran ran = run({.extra = {L"STANDIN_REPORT=" + report_path, L"STANDIN_EXIT_CODE=7"},
                 .output = given(INVALID_HANDLE_VALUE),
                 .error = given(nullptr),
                 .creation_flags = DETACHED_PROCESS});
  EXPECT_EQ(ran.exit_code, 2u);
  EXPECT_EQ(ran.err, "");
}

// --- The console -----------------------------------------------------------------

TEST_F(Console, TheEditorRunsInTheLaunchersConsole) {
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

TEST_F(Console, KeysTypedAtTheConsoleReachTheEditorWhileItsInputIsTheNullDevice) {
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

TEST_F(Console, TheReportIsWrittenToTheConsoleOnceAsItStands) {
  const std::wstring missing_letters =
      utf16(start_failed_line(kMissingLettersEditor, error_of_starting(kMissingLettersEditor)));
  struct Case {
    const char* what;
    std::wstring program;
    std::vector<std::wstring> extra;
    DWORD access;  // of the console handle that is the launcher's standard error
    std::wstring first_line;
  };
  const Case cases[] = {
      {"an editor's exit code",
       program(L"nvim-here-test.exe"),
       {L"STANDIN_EXIT_CODE=5"},
       GENERIC_READ | GENERIC_WRITE,
       utf16(exit_status_line(5))},
      {"letters beyond ASCII",
       program(L"nvim-here-missing-letters.exe"),
       {},
       GENERIC_READ | GENERIC_WRITE,
       missing_letters},
      // Console queries need read access; writing needs none.
      {"letters beyond ASCII, on a handle that may only write",
       program(L"nvim-here-missing-letters.exe"),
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
    launch.error = given(error);
    Ran ran = run(launch);
    EXPECT_EQ(ran.exit_code, 2u) << c.what;
    // The report as written, and nothing before or after it.
    EXPECT_EQ(printable_rows(screen_rows(screen)),
              printable_rows(as_shown(to_file.err, info.dwSize.X)))
        << c.what;
    CloseHandle(error);
    CloseHandle(screen);
  }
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
  const long long launcher_growth =
      committed_for_a_large_environment(program(L"nvim-here-test.exe"));
  const long long floor_growth =
      committed_for_a_large_environment(program(L"bare-floor-launcher-test.exe"));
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

// --- The editor's paths ------------------------------------------------------------

// The directories above `path` that exist, innermost first.
std::vector<std::wstring> existing_directories_above(const std::wstring& path) {
  std::vector<std::wstring> found;
  for (std::size_t end = path.rfind(L'\\'); end != std::wstring::npos && end > 2;
       end = path.rfind(L'\\', end - 1)) {
    if (exists(path.substr(0, end))) found.push_back(path.substr(0, end));
  }
  return found;
}

// The launcher as built for users, whose editor path is the build's. A real
// editor there is the machine's, and left alone.
TEST(EditorPath, TheLauncherStartsTheEditorAtItsBuiltInPath) {
  const std::wstring editor(reinterpret_cast<const wchar_t*>(kEditorPath));
  if (exists(editor)) {
    GTEST_SKIP() << utf8(editor) << " holds the machine's own editor, which no case touches";
  }
  // The stand-in goes there for this case alone, with the directories it
  // needs, and all of it is taken away again, innermost first.
  const std::vector<std::wstring> before = existing_directories_above(editor);
  const std::vector<std::wstring> made = make_directories(editor.substr(0, editor.rfind(L'\\')));
  ASSERT_TRUE(CopyFileW(program(L"stand-in.exe").c_str(), editor.c_str(), TRUE)) << utf8(editor);
  Ran ran = run({.program = program(L"nvim-here.exe")});
  DeleteFileW(editor.c_str());
  for (auto directory = made.rbegin(); directory != made.rend(); ++directory) {
    RemoveDirectoryW(directory->c_str());
  }
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(editor));
  const bool quoted = editor.find(L' ') != std::wstring::npos;
  EXPECT_EQ(one(report, "cmdline"), escaped((quoted ? L"\"" + editor + L"\"" : editor) + L" ."));
  // The machine as it was: on a user's machine the next launcher would
  // start a stand-in left there, and a directory left behind would stand in
  // the way of the link that a user makes to their editor.
  EXPECT_FALSE(exists(editor)) << utf8(editor) << " stays";
  EXPECT_EQ(existing_directories_above(editor), before);
}

TEST(ConfiguredPath, SpacesAndNonAsciiLettersReachTheEditorAsOneArgument) {
  Ran ran = run({.program = program(L"nvim-here-spaced.exe")});
  EXPECT_EQ(ran.exit_code, 0u) << ran.err;
  auto report = parse_report(ran.out);
  EXPECT_EQ(one(report, "image"), escaped(kSpacedEditor));
  EXPECT_EQ(one(report, "cmdline"), escaped(L"\"" + std::wstring(kSpacedEditor) + L"\" ."));
  EXPECT_EQ(report["arg"], (std::vector<std::string>{escaped(kSpacedEditor), "."}));
  EXPECT_EQ(report["crt_arg"], (std::vector<std::string>{escaped(kSpacedEditor), "."}));
}

// --- The harness's own fixtures ----------------------------------------------------

// The suite lays its files where a machine may hold files of its own: what
// it finds at a path is replaced only where the mark it left there says that
// the suite laid it and nobody changed it since (a relinked stand-in, or
// another release's), and a path holding anything else stops the run, named.
// Tried on a path of the case's own, since the fixtures' paths are shared
// with the runs alongside.
TEST(Fixtures, AFileTheTestsDidNotLayIsLeftAsItIsAndNamed) {
  const std::string stand_in = file_contents(program(L"stand-in.exe"));
  const std::string earlier = stand_in + "as an earlier build left it";
  const std::string foreign = "a file of the machine's own\n";
  struct Case {
    const char* what;
    std::optional<std::string> laid;   // by the suite, before the fixture is laid
    std::optional<std::string> there;  // then written there by anyone else
    std::string afterwards;
    bool fails;
  };
  const Case cases[] = {
      {"nothing there", std::nullopt, std::nullopt, stand_in, false},
      {"the stand-in there", std::nullopt, stand_in, stand_in, false},
      {"the suite's earlier file there", earlier, std::nullopt, stand_in, false},
      {"a file the tests did not lay", std::nullopt, foreign, foreign, true},
      {"a file the tests did not lay, as long as the stand-in", std::nullopt,
       std::string(stand_in.size(), 'x'), std::string(stand_in.size(), 'x'), true},
      {"the suite's earlier file, changed since", earlier, foreign, foreign, true},
  };
  const std::wstring directory = scratch_directory() + L"\\fixture";
  const std::wstring path = directory + L"\\nvim.exe";
  for (const Case& c : cases) {
    DeleteFileW(path.c_str());
    DeleteFileW(fixture_mark(path).c_str());
    RemoveDirectoryW(directory.c_str());
    if (c.laid) {
      ASSERT_NO_FATAL_FAILURE(lay_fixture(path, *c.laid)) << c.what;
    }
    if (c.there) {
      CreateDirectoryW(directory.c_str(), nullptr);
      write_file(path, *c.there);
    }
    const std::string mark_before = file_contents(fixture_mark(path));
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      lay_fixture(path, stand_in);
    }
    EXPECT_TRUE(file_contents(path) == c.afterwards)
        << c.what << ": the file is not as it should be";
    ASSERT_EQ(results.size(), c.fails ? 1 : 0) << c.what;
    if (c.fails) {
      EXPECT_TRUE(results.GetTestPartResult(0).fatally_failed()) << c.what;
      EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find(utf8(path)),
                std::string::npos)
          << c.what << ": " << results.GetTestPartResult(0).message();
      EXPECT_TRUE(file_contents(fixture_mark(path)) == mark_before)
          << c.what << ": the mark beside it changed";
    } else {
      // The suite knows what it laid now as its own: another build's file
      // takes its place.
      const std::string next = stand_in + "as the next build lays it";
      EXPECT_NO_FATAL_FAILURE(lay_fixture(path, next)) << c.what;
      EXPECT_TRUE(file_contents(path) == next) << c.what << ": not replaced by the next build's";
    }
  }
}

}  // namespace
