// Times starting the editor on Windows itself, where there is no hyperfine:
// the editor started directly, through nvim-here and through the bare floor,
// with an editor that ends at once. The commands take turns, one run each
// per round in an order that moves on every round, so that drift touches
// them all alike; each figure is the median over all of a command's runs.
//   launch-timer [ROUNDS]     (default 200)
// It prints the rounds it ran, each median in milliseconds to the
// microsecond with the count of runs behind it, and nvim-here's median over
// the bare floor's, with digits enough that a reader (checks/check-bundle)
// can work the ratio out again from the medians beside it.
// It lays the instant editor where the two launchers beside it look for
// theirs, and never touches a file there that it did not lay.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "beside_this.hpp"

namespace {

constexpr wchar_t kEditor[] = L"C:\\nvim-here-tests\\bench\\nvim.exe";

// Puts the instant editor at kEditor, or finds it there already; false when
// something else is there.
bool lay_editor() {
  const std::wstring instant = beside_this(L"instant-editor.exe");
  CreateDirectoryW(L"C:\\nvim-here-tests", nullptr);
  CreateDirectoryW(L"C:\\nvim-here-tests\\bench", nullptr);
  CopyFileW(instant.c_str(), kEditor, TRUE);
  const std::string laid = file_contents(kEditor);
  if (!laid.empty() && laid == file_contents(instant)) return true;
  std::fwprintf(stderr, L"launch-timer: %ls holds a file it did not put there\n", kEditor);
  return false;
}

// Seconds from the start of `command` to its end; negative when it did not
// start or did not end with 0.
double time_once(const std::wstring& application, const std::wstring& arguments) {
  std::wstring command_line = L"\"" + application + L"\"" + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (exit_code != 0) return -1;
  return static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Command {
  const char* name;
  std::wstring application;
  std::wstring arguments;
  std::vector<double> seconds;
};

// The count of rounds asked for: digits alone, from 1 to a million; 0 for
// anything else, which the timer refuses rather than run a count it was not
// given.
int rounds_asked(const wchar_t* argument) {
  int value = 0;
  for (const wchar_t* digit = argument; *digit != L'\0'; ++digit) {
    if (*digit < L'0' || *digit > L'9') return 0;
    value = value * 10 + (*digit - L'0');
    if (value > 1000000) return 0;
  }
  return value;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? rounds_asked(argv[1]) : 200;
  if (rounds == 0) {
    std::fwprintf(stderr,
                  L"launch-timer: the count of rounds is a whole number from 1 on, not %ls\n",
                  argv[1]);
    return 1;
  }
  if (!lay_editor()) return 1;
  std::vector<Command> commands = {
      {"editor", kEditor, L" ."},
      {"nvim-here", beside_this(L"nvim-here-bench.exe"), L""},
      {"bare floor", beside_this(L"bare-floor-launcher-bench.exe"), L""},
  };
  for (Command& command : commands) time_once(command.application, command.arguments);  // warm-up
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      Command& command = commands[(i + round) % commands.size()];
      const double seconds = time_once(command.application, command.arguments);
      if (seconds < 0) {
        std::fprintf(stderr, "launch-timer: %s did not end with 0\n", command.name);
        return 1;
      }
      command.seconds.push_back(seconds);
    }
  }
  std::printf("launch-timer: %d rounds\n", rounds);
  for (const Command& command : commands) {
    std::printf("median %-12s %10.3f ms  over %d runs\n", command.name,
                median(command.seconds) * 1000, static_cast<int>(command.seconds.size()));
  }
  std::printf("nvim-here / bare floor %.3f\n",
              median(commands[1].seconds) / median(commands[2].seconds));
  return 0;
}
