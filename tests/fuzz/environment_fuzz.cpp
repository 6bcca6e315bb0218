// Properties of the child's environment block, for any list of entries. The
// expected result is worked out here the slow, obvious way, from the rules
// alone: an entry's name, and whether a later entry has the same name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_input.hpp"
#include "rules/environment.hpp"

namespace {

using nvim_here::Text;
using nvim_here::TextView;

// The name as the rules define it: up to the first '=', where a leading
// '=' is part of the name; no name without any '='.
std::optional<Text> name_of(const Text& entry) {
  std::size_t from = (!entry.empty() && entry[0] == u'=') ? 1 : 0;
  for (std::size_t i = from; i < entry.size(); ++i) {
    if (entry[i] == u'=') return nvim_here::ascii_upper(TextView(entry).substr(0, i));
  }
  if (from == 1) return Text();
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Entries are separated by NUL units in the input; empty ones included.
  const Text units = units_of(data, size);
  std::vector<Text> entries(1);
  for (char16_t unit : units) {
    if (unit == u'\0') {
      entries.emplace_back();
    } else {
      entries.back().push_back(unit);
    }
  }
  const std::vector<TextView> views(entries.begin(), entries.end());
  const Text block = nvim_here::child_environment_block(views, nvim_here::ascii_upper, u"C:\\W");

  // Well formed: entries that each end with one NUL, one more NUL at the end.
  FUZZ_CHECK(block.size() >= 2 && block[block.size() - 1] == u'\0' &&
             block[block.size() - 2] == u'\0');
  std::vector<Text> result;
  Text current;
  for (std::size_t i = 0; i + 1 < block.size(); ++i) {
    if (block[i] == u'\0') {
      FUZZ_CHECK(!current.empty());
      result.push_back(current);
      current.clear();
    } else {
      current.push_back(block[i]);
    }
  }
  FUZZ_CHECK(current.empty());

  // Each named entry survives when no later entry has its name; entries
  // without '=' always; empty ones never. Order and units are kept.
  std::vector<Text> expected;
  std::optional<Text> last_systemroot;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].empty()) continue;
    std::optional<Text> name = name_of(entries[i]);
    bool later_twin = false;
    for (std::size_t j = i + 1; name && j < entries.size() && !later_twin; ++j) {
      later_twin = name_of(entries[j]) == name;
    }
    if (later_twin) continue;
    expected.push_back(entries[i]);
    if (name == Text(u"SYSTEMROOT")) last_systemroot = entries[i];
  }
  if (!last_systemroot) expected.push_back(u"SYSTEMROOT=C:\\W");
  FUZZ_CHECK(result == expected);

  // Exactly one SYSTEMROOT, and the input's last one when it had one.
  std::size_t systemroots = 0;
  for (const Text& entry : result) systemroots += name_of(entry) == Text(u"SYSTEMROOT");
  FUZZ_CHECK(systemroots == 1);
  return 0;
}
