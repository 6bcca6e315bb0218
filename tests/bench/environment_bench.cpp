// The launcher's own work that grows with its input: preparing the child's
// environment block, and splitting PATHEXT into the extension list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rules/environment.hpp"
#include "rules/resolution.hpp"

namespace {

using nvim_here::Text;
using nvim_here::TextView;

// A session's environment of `count` entries, in which one name in five
// repeats an earlier one in another case, and a few per-drive entries.
std::vector<Text> session_environment(std::size_t count) {
  std::vector<Text> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string number;
    for (char digit : std::to_string(i % 5 == 4 ? i - 1 : i)) number.push_back(digit);
    if (i % 100 == 50) {
      entries.push_back(u"=" + Text(1, static_cast<char16_t>(u'A' + i % 26)) + u":=X:\\" + number);
    } else if (i % 5 == 4) {
      entries.push_back(u"variable_" + number + u"=C:\\Users\\someone\\AppData\\" + number);
    } else {
      entries.push_back(u"VARIABLE_" + number + u"=C:\\Program Files\\Something\\" + number);
    }
  }
  entries.push_back(u"SystemRoot=C:\\Windows");
  return entries;
}

void ChildEnvironmentBlock(benchmark::State& state) {
  // One block, as the launcher gets it from the system and splits it.
  Text block;
  for (const Text& entry : session_environment(static_cast<std::size_t>(state.range(0)))) {
    block += entry;
    block.push_back(u'\0');
  }
  block.push_back(u'\0');
  const std::vector<TextView> views = nvim_here::split_environment_block(block);
  for (auto _ : state) {
    Text block = nvim_here::child_environment_block(views, nvim_here::ascii_upper, u"C:\\Windows");
    benchmark::DoNotOptimize(block.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ChildEnvironmentBlock)
    ->Arg(50)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

void ExecutableExtensions(benchmark::State& state) {
  Text pathext;
  for (int i = 0; i < state.range(0); ++i) pathext += (i % 3 == 0) ? u";;EXT" : u";.Ext";
  for (auto _ : state) {
    std::vector<Text> extensions = nvim_here::executable_extensions(pathext);
    benchmark::DoNotOptimize(extensions.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(ExecutableExtensions)->Arg(12)->Arg(1'000)->Arg(10'000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
