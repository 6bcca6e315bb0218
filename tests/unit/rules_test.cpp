#include "rules/command_line.hpp"
#include "rules/environment.hpp"
#include "rules/failure.hpp"
#include "rules/resolution.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace nvim_here {
namespace {

// The entries of a finished block, checking its form on the way: each entry
// ends with one NUL and one more NUL ends the block.
std::vector<Text> block_entries(const Text& block) {
  EXPECT_GE(block.size(), 2u);
  EXPECT_EQ(block.substr(block.size() - 2), Text(u"\0\0", 2)) << testing::PrintToString(block);
  std::vector<Text> entries;
  for (TextView entry : split_environment_block(block)) entries.emplace_back(entry);
  std::size_t total = 1;
  for (const Text& entry : entries) total += entry.size() + 1;
  EXPECT_EQ(total, block.size()) << "an empty entry inside " << testing::PrintToString(block);
  return entries;
}

// Stands in for the system's texts: every code has `text`, and the codes
// asked for are kept in order.
struct FakeSystemTexts {
  Text text;
  std::vector<std::uint32_t> asked;

  auto look_up() {
    return [this](std::uint32_t code) {
      asked.push_back(code);
      return text;
    };
  }
};

// --- Extensions ----------------------------------------------------------------

TEST(ExecutableExtensions, UnsetOrEmptyGivesTheSystemList) {
  const std::vector<Text> system_list = {u".com", u".exe", u".bat", u".cmd"};
  EXPECT_EQ(executable_extensions(std::nullopt), system_list);
  EXPECT_EQ(executable_extensions(u""), system_list);
}

TEST(ExecutableExtensions, PathextIsLowerCasedSplitAndDotted) {
  struct Case {
    const char16_t* pathext;
    std::vector<Text> expected;
  };
  const Case cases[] = {
      {u".COM;.EXE;.BAT", {u".com", u".exe", u".bat"}},
      {u";;EXE;;.Bat;", {u".exe", u".bat"}},
      {u".PS1", {u".ps1"}},
      {u";;;", {}},  // nothing but separators: an empty list, not the system's
      {u".", {u"."}},
      {u"\u00C9XE", {u".\u00C9xe"}},  // only ASCII letters change case
  };
  for (const Case& c : cases) {
    EXPECT_EQ(executable_extensions(c.pathext), c.expected)
        << testing::PrintToString(Text(c.pathext));
  }
}

TEST(ExecutableExtensions, ListedExtensionIsMatchedIgnoringCase) {
  const std::vector<Text> list = {u".com", u".exe"};
  EXPECT_TRUE(has_listed_extension(u"C:\\tools\\nvim.exe", list));
  EXPECT_TRUE(has_listed_extension(u"C:\\tools\\NVIM.EXE", list));
  EXPECT_FALSE(has_listed_extension(u"C:\\tools\\nvim.exe.bak", list));
  EXPECT_FALSE(has_listed_extension(u"C:\\tools.exe\\nvim", list));  // a directory's dot
  EXPECT_FALSE(has_listed_extension(u"C:\\tools\\nvim", list));
  EXPECT_FALSE(has_listed_extension(u"C:\\tools\\nvim.exe", std::vector<Text>{}));
}

// --- Resolution ----------------------------------------------------------------

// The error code the fake file system gives for a path that is not there.
constexpr std::uint32_t kNoSuchFile = 2;

// A file system of a few files and directories that records what was asked.
struct FakeFiles {
  std::set<Text> files;
  std::set<Text> directories;
  std::vector<Text> asked;

  auto look_up() {
    return [this](TextView path) -> std::optional<NotAFile> {
      asked.emplace_back(path);
      if (files.contains(Text(path))) return std::nullopt;
      if (directories.contains(Text(path))) return NotAFile{.is_directory = true};
      return NotAFile{.error = kNoSuchFile};
    };
  }
};

TEST(ResolveExecutable, ListedExtensionIsUsedWithoutAskingTheFileSystem) {
  FakeFiles fs;
  const std::vector<Text> list = {u".com", u".exe"};
  Outcome<Text> r = resolve_executable(u"C:\\tools\\nvim.exe", list, fs.look_up());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r.value, u"C:\\tools\\nvim.exe");
  EXPECT_TRUE(fs.asked.empty());
}

TEST(ResolveExecutable, CandidatesAreTriedInOrderAndTheFirstFileWins) {
  struct Case {
    const char* name;
    std::set<Text> files;
    std::set<Text> directories;
    const char16_t* application;  // nullptr: nothing found
    std::vector<Text> asked;
  };
  const Text path = u"C:\\e\\nvim.exe";
  const std::vector<Text> list = {u".com", u".bat", u".cmd"};
  const Case cases[] = {
      {"the path itself", {path, path + u".bat"}, {}, u"C:\\e\\nvim.exe", {path}},
      {"second extension",
       {path + u".bat", path + u".cmd"},
       {},
       u"C:\\e\\nvim.exe.bat",
       {path, path + u".com", path + u".bat"}},
      {"directories are passed over",
       {path + u".cmd"},
       {path, path + u".com", path + u".bat"},
       u"C:\\e\\nvim.exe.cmd",
       {path, path + u".com", path + u".bat", path + u".cmd"}},
      {"nothing there", {}, {}, nullptr, {path, path + u".com", path + u".bat", path + u".cmd"}},
  };
  for (const Case& c : cases) {
    FakeFiles fs{c.files, c.directories, {}};
    Outcome<Text> r = resolve_executable(path, list, fs.look_up());
    EXPECT_EQ(bool(r), c.application != nullptr) << c.name;
    if (r && c.application) {
      EXPECT_EQ(*r.value, c.application) << c.name;
    }
    EXPECT_EQ(fs.asked, c.asked) << c.name;
  }
}

TEST(ResolveExecutable, NothingFoundNamesThePathAsWritten) {
  FakeFiles fs;
  Outcome<Text> r =
      resolve_executable(u"C:\\e\\nvim.exe", std::vector<Text>{u".com"}, fs.look_up());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.failure.kind, Failure::Kind::no_file_found);
  EXPECT_EQ(r.failure.subject, u"C:\\e\\nvim.exe");
  FakeSystemTexts texts{u"(from the system)", {}};
  EXPECT_EQ(error_text(r.failure, texts.look_up()),
            u"exec: \"C:\\\\e\\\\nvim.exe\": file does not exist");
  EXPECT_TRUE(texts.asked.empty());
}

TEST(ResolveExecutable, WithNoExtensionsTheOneLookUpExplainsTheFailure) {
  struct Case {
    const char* name;
    std::set<Text> directories;
    Failure::Kind kind;
    Text text;  // with the system's text "(from the system)"
  };
  const Text quoted = u"exec: \"C:\\\\e\\\\nvim.exe\": ";
  const Case cases[] = {
      {"a directory",
       {u"C:\\e\\nvim.exe"},
       Failure::Kind::only_a_directory,
       quoted + u"is a directory"},
      {"nothing there", {}, Failure::Kind::look_up_failed, quoted + u"(from the system)"},
  };
  for (const Case& c : cases) {
    FakeFiles fs;
    fs.directories = c.directories;
    Outcome<Text> r = resolve_executable(u"C:\\e\\nvim.exe", std::vector<Text>{}, fs.look_up());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.failure.kind, c.kind) << c.name;
    if (c.kind == Failure::Kind::look_up_failed) {
      EXPECT_EQ(r.failure.code, kNoSuchFile);
    }
    FakeSystemTexts texts{u"(from the system)", {}};
    EXPECT_EQ(error_text(r.failure, texts.look_up()), c.text) << c.name;
    // The system's text for the look-up's error, and for a directory none.
    EXPECT_EQ(texts.asked, c.kind == Failure::Kind::look_up_failed
                               ? std::vector<std::uint32_t>{kNoSuchFile}
                               : std::vector<std::uint32_t>{})
        << c.name;
    EXPECT_EQ(fs.asked.size(), 1u) << c.name;
  }
}

// --- Environment -----------------------------------------------------------------

TEST(EnvironmentName, LeadingEqualsBelongsToTheName) {
  struct Case {
    const char16_t* entry;
    std::optional<Text> name;
  };
  const Case cases[] = {
      {u"PATH=C:\\bin", u"PATH"},
      {u"EMPTY=", u"EMPTY"},
      {u"A=B=C", u"A"},
      {u"=C:=C:\\work", u"=C:"},
      {u"=::=::\\", u"=::"},
      {u"=ExitCode=00000001", u"=ExitCode"},
      {u"=", Text()},
      {u"=orphan", Text()},
      {u"NO_EQUALS_SIGN", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<TextView> name = environment_name(c.entry);
    ASSERT_EQ(name.has_value(), c.name.has_value()) << testing::PrintToString(Text(c.entry));
    if (name) {
      EXPECT_EQ(*name, *c.name) << testing::PrintToString(Text(c.entry));
    }
  }
}

TEST(ChildEnvironment, LastEntryOfEachNameSurvivesInInputOrder) {
  struct Case {
    const char* name;
    std::vector<Text> input;
    std::vector<Text> expected;
  };
  const Case cases[] = {
      {"names differing in case merge into the later",
       {u"Path=C:\\a", u"HOME=C:\\h", u"PATH=C:\\b", u"SYSTEMROOT=C:\\W"},
       {u"HOME=C:\\h", u"PATH=C:\\b", u"SYSTEMROOT=C:\\W"}},
      {"per-drive directories stay apart from each other",
       {u"=C:=C:\\one", u"=D:=D:\\x", u"=C:=C:\\two", u"C:=not a drive", u"SystemRoot=C:\\W"},
       {u"=D:=D:\\x", u"=C:=C:\\two", u"C:=not a drive", u"SystemRoot=C:\\W"}},
      {"entries without '=' pass unchanged and never merge",
       {u"LONE", u"LONE", u"lone=1", u"SYSTEMROOT=C:\\W"},
       {u"LONE", u"LONE", u"lone=1", u"SYSTEMROOT=C:\\W"}},
      {"entries named only by '=' share the empty name",
       {u"=first", u"=", u"=second", u"SYSTEMROOT=C:\\W"},
       {u"=second", u"SYSTEMROOT=C:\\W"}},
      {"empty entries are dropped", {u"", u"A=1", u"", u"SystemRoot=x"}, {u"A=1", u"SystemRoot=x"}},
      {"an earlier SYSTEMROOT gives way to a later one",
       {u"SYSTEMROOT=C:\\old", u"A=1", u"systemroot=C:\\new"},
       {u"A=1", u"systemroot=C:\\new"}},
  };
  for (const Case& c : cases) {
    std::vector<TextView> views(c.input.begin(), c.input.end());
    Text block = child_environment_block(views, ascii_upper, u"C:\\Windows");
    EXPECT_EQ(block_entries(block), c.expected) << c.name;
  }
}

TEST(ChildEnvironment, MissingSystemRootIsAddedWithTheWindowsDirectory) {
  std::vector<TextView> input = {u"A=1", u"SYSTEMROOTX=no", u"SYSTEMDRIVE=C:"};
  EXPECT_EQ(
      block_entries(child_environment_block(input, ascii_upper, u"C:\\Windows")),
      (std::vector<Text>{u"A=1", u"SYSTEMROOTX=no", u"SYSTEMDRIVE=C:", u"SYSTEMROOT=C:\\Windows"}));
  // With no directory from the system the entry is still there, empty.
  EXPECT_EQ(block_entries(child_environment_block(input, ascii_upper, u"")),
            (std::vector<Text>{u"A=1", u"SYSTEMROOTX=no", u"SYSTEMDRIVE=C:", u"SYSTEMROOT="}));
  EXPECT_EQ(child_environment_block({}, ascii_upper, u"C:\\W"), Text(u"SYSTEMROOT=C:\\W\0\0", 17));
}

TEST(ChildEnvironment, UnitsPassUnchangedEvenWhenNotValidUtf16) {
  const Text lone_high(u"X=\xD800tail", 7);
  const Text lone_low(u"\xDC00=\xDFFF", 3);
  const Text non_ascii(u"\u00C9T\u00C9=caf\u00E9 \u2603");
  std::vector<TextView> input = {lone_high, lone_low, non_ascii, u"SYSTEMROOT=C:\\W"};
  EXPECT_EQ(block_entries(child_environment_block(input, ascii_upper, u"")),
            (std::vector<Text>{lone_high, lone_low, non_ascii, u"SYSTEMROOT=C:\\W"}));
}

TEST(ChildEnvironment, TheFoldDecidesWhichNamesAreTheSame) {
  // The platform's fold also maps letters beyond ASCII; a stand-in for it:
  auto fold_latin = [](TextView name) {
    Text folded = ascii_upper(name);
    for (char16_t& unit : folded) {
      if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) unit = static_cast<char16_t>(unit - 0x20);
    }
    return folded;
  };
  std::vector<TextView> input = {u"\u00E9t\u00E9=summer", u"\u00C9T\u00C9=SUMMER",
                                 u"SYSTEMROOT=C:\\W"};
  EXPECT_EQ(block_entries(child_environment_block(input, fold_latin, u"")),
            (std::vector<Text>{u"\u00C9T\u00C9=SUMMER", u"SYSTEMROOT=C:\\W"}));
  EXPECT_EQ(block_entries(child_environment_block(input, ascii_upper, u"")).size(), 3u);
}

TEST(SplitEnvironmentBlock, StopsAtTheEmptyString) {
  const Text block(u"A=1\0=C:=C:\\\0B\0\0ignored\0\0", 24);
  std::vector<TextView> entries = split_environment_block(block);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], u"A=1");
  EXPECT_EQ(entries[1], u"=C:=C:\\");
  EXPECT_EQ(entries[2], u"B");
  EXPECT_TRUE(split_environment_block(Text(u"\0", 1)).empty());
  EXPECT_TRUE(split_environment_block(Text()).empty());
}

// --- Command line ----------------------------------------------------------------

TEST(CommandLine, PlainArgumentsAreJoinedAsTheyStand) {
  const Text args[] = {u"C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe", u"."};
  EXPECT_EQ(command_line(args), u"C:\\tools\\neovim\\nvim-win64\\bin\\nvim.exe .");
}

TEST(CommandLine, QuotingIsWhatArgumentParsingUndoes) {
  struct Case {
    const char16_t* argument;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\Neovim\\bin\\nvim.exe",
       u"\"C:\\Program Files\\Neovim\\bin\\nvim.exe\""},
      {u"tab\there", u"\"tab\there\""},
      {u"", u"\"\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"a\\\\\"b c", u"\"a\\\\\\\\\\\"b c\""},  // two backslashes and a quote: 5 and the quote
      {u"dir with space\\", u"\"dir with space\\\\\""},  // doubled before the closing quote
      {u"back\\slash", u"back\\slash"},                  // unquoted: left alone
  };
  for (const Case& c : cases) {
    const Text args[] = {c.argument, u"."};
    EXPECT_EQ(command_line(args), Text(c.expected) + u" .")
        << testing::PrintToString(Text(c.argument));
  }
}

// --- Failure texts ---------------------------------------------------------------

TEST(FailureTexts, ExitStatusIsDecimalUpTo65535ThenHexadecimal) {
  const std::map<std::uint32_t, Text> cases = {
      {1, u"exit status 1"},
      {255, u"exit status 255"},
      {65535, u"exit status 65535"},
      {65536, u"exit status 0x10000"},
      {0xC0000005, u"exit status 0xc0000005"},
      {0xFFFFFFFF, u"exit status 0xffffffff"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(exit_status_text(code), text);
}

TEST(FailureTexts, EachHasItsFixedForm) {
  EXPECT_EQ(quoted_path(u"C:\\a b\\\"q\""), u"\"C:\\\\a b\\\\\\\"q\\\"\"");
  EXPECT_EQ(not_found_text(u"C:\\x.exe", u"file does not exist"),
            u"exec: \"C:\\\\x.exe\": file does not exist");
  EXPECT_EQ(start_failed_text(u"C:\\x.exe", u"File not found."),
            u"fork/exec C:\\x.exe: File not found.");
  EXPECT_EQ(operation_failed_text(u"WaitForSingleObject", u"Access denied."),
            u"WaitForSingleObject: Access denied.");
  EXPECT_EQ(unknown_error_text(4294967295u), u"winapi error #4294967295");
}

TEST(FailureTexts, EachKindOfFailureIsWordedAsItsText) {
  using enum Failure::Kind;
  struct Case {
    Failure failure;
    bool needs_system_text;
    Text text;  // with the system's text "Access denied."
  };
  const Case cases[] = {
      {{.kind = editor_failed, .code = 65536}, false, u"exit status 0x10000"},
      {{.kind = no_file_found, .subject = u"C:\\x.exe"},
       false,
       u"exec: \"C:\\\\x.exe\": file does not exist"},
      {{.kind = look_up_failed, .code = 3, .subject = u"C:\\x.exe"},
       true,
       u"exec: \"C:\\\\x.exe\": Access denied."},
      {{.kind = only_a_directory, .subject = u"C:\\x.exe"},
       false,
       u"exec: \"C:\\\\x.exe\": is a directory"},
      {{.kind = start_failed, .code = 193, .subject = u"C:\\x.exe"},
       true,
       u"fork/exec C:\\x.exe: Access denied."},
      {{.kind = wait_failed, .code = 6}, true, u"WaitForSingleObject: Access denied."},
      {{.kind = exit_code_unread, .code = 87}, true, u"GetExitCodeProcess: Access denied."},
  };
  for (const Case& c : cases) {
    FakeSystemTexts texts{u"Access denied.", {}};
    EXPECT_EQ(error_text(c.failure, texts.look_up()), c.text);
    // Asked for the failure's own code, once, where the words include it.
    EXPECT_EQ(texts.asked, c.needs_system_text ? std::vector<std::uint32_t>{c.failure.code}
                                               : std::vector<std::uint32_t>{})
        << testing::PrintToString(c.text);
  }
}

TEST(FailureTexts, SystemMessagesLoseTheirLineEndsOnly) {
  EXPECT_EQ(trim_line_ends(u"The file was not found.\r\n"), u"The file was not found.");
  EXPECT_EQ(trim_line_ends(u"two\r\nlines\n\r\n"), u"two\r\nlines");
  EXPECT_EQ(trim_line_ends(u" spaced \r\n"), u" spaced ");
  EXPECT_EQ(trim_line_ends(u"\r\n"), u"");
}

// --- The report ------------------------------------------------------------------

TEST(FailureReport, PanicLineThenAnEmptyLineThenWhereThenTheCallStack) {
  const Failure failure{.kind = Failure::Kind::editor_failed, .code = 1};
  const SourceSite where{.function = "main", .file = "/home/build/src/main.cpp", .line = 42};
  FakeSystemTexts texts{u"(from the system)", {}};
  Text report = report_heading(failure, where, texts.look_up());
  report += stack_frame_line(u"nvim-here.exe", 0x1a2b);
  report += stack_frame_line(u"KERNEL32.dll", 0x17034);
  EXPECT_EQ(report,
            u"panic: exit status 1\n\n"
            u"raised in main\n\tat main.cpp:42\ncall stack:\n"
            u"\tnvim-here.exe+0x1a2b\n\tKERNEL32.dll+0x17034\n");
  EXPECT_EQ(file_base_name(u"C:\\src\\win32.cpp"), u"win32.cpp");
  EXPECT_EQ(file_base_name(u"main.cpp"), u"main.cpp");
}

TEST(Numbers, DecimalAndHexadecimalEdges) {
  EXPECT_EQ(decimal(0), u"0");
  EXPECT_EQ(decimal(18446744073709551615ull), u"18446744073709551615");
  EXPECT_EQ(hexadecimal(0), u"0x0");
  EXPECT_EQ(hexadecimal(0xdeadbeefcafeull), u"0xdeadbeefcafe");
}

}  // namespace
}  // namespace nvim_here
