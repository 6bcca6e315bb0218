// Properties of the extension list and of the search for the file to start,
// for any PATHEXT and any set of existing files and directories.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz_input.hpp"
#include "rules/resolution.hpp"

namespace {

using nvim_here::Text;
using nvim_here::TextView;

bool is_ascii_upper(char16_t unit) {
  return unit >= u'A' && unit <= u'Z';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte says which candidates exist (bit 2n) and which of those
  // are directories (bit 2n+1) and whether PATHEXT is set at all; the second
  // picks the path; the rest is PATHEXT.
  if (size < 2) return 0;
  const std::uint8_t files = data[0];
  const Text paths[] = {u"C:\\e\\nvim.exe", u"C:\\e\\nvim", u"C:\\e.d\\nvim", u"C:\\e\\NVIM.EXE"};
  const Text path = paths[data[1] % 4];
  const std::optional<Text> pathext =
      (data[1] & 0x80) ? std::nullopt : std::optional<Text>(units_of(data + 2, size - 2));

  const std::vector<Text> extensions = nvim_here::executable_extensions(pathext);
  if (!pathext || pathext->empty()) {
    FUZZ_CHECK(extensions == (std::vector<Text>{u".com", u".exe", u".bat", u".cmd"}));
  } else {
    // Every non-empty piece, in order, lower-cased, dotted.
    std::vector<Text> pieces(1);
    for (char16_t unit : *pathext) {
      if (unit == u';') {
        pieces.emplace_back();
      } else {
        pieces.back().push_back(unit);
      }
    }
    std::size_t next = 0;
    for (const Text& piece : pieces) {
      if (piece.empty()) continue;
      FUZZ_CHECK(next < extensions.size());
      const Text& extension = extensions[next++];
      const std::size_t dotted = piece[0] == u'.' ? 0 : 1;
      FUZZ_CHECK(extension.size() == piece.size() + dotted);
      for (std::size_t i = 0; i < piece.size(); ++i) {
        const char16_t lower =
            is_ascii_upper(piece[i]) ? static_cast<char16_t>(piece[i] - u'A' + u'a') : piece[i];
        FUZZ_CHECK(extension[i + dotted] == lower);
      }
    }
    FUZZ_CHECK(next == extensions.size());
  }
  for (const Text& extension : extensions) {
    FUZZ_CHECK(!extension.empty() && extension[0] == u'.');
    for (char16_t unit : extension) FUZZ_CHECK(!is_ascii_upper(unit));
  }

  // The candidates, in the order the rules give: the path, then the path
  // with each extension. Candidate n exists when bit 2n of `files` is set.
  std::vector<Text> candidates = {path};
  for (const Text& extension : extensions) candidates.push_back(path + extension);
  auto state_of = [&](const Text& candidate) -> int {  // 0 missing, 1 file, 2 directory
    for (std::size_t n = 0; n < candidates.size() && n < 4; ++n) {
      if (candidates[n] != candidate) continue;
      if (!(files & (1u << (2 * n)))) return 0;
      return (files & (1u << (2 * n + 1))) ? 2 : 1;
    }
    return 0;
  };
  std::vector<Text> asked;
  const nvim_here::Outcome<Text> resolved = nvim_here::resolve_executable(
      path, extensions, [&](TextView candidate) -> std::optional<nvim_here::NotAFile> {
        asked.emplace_back(candidate);
        int state = state_of(Text(candidate));
        if (state == 1) return std::nullopt;
        return nvim_here::NotAFile{.is_directory = state == 2, .error = 2};
      });

  // A path whose extension is listed is taken without asking.
  bool listed = false;
  const std::size_t dot = path.find_last_of(u".\\");
  if (dot != Text::npos && path[dot] == u'.') {
    for (const Text& extension : extensions) {
      listed = listed || nvim_here::ascii_upper(TextView(path).substr(dot)) ==
                             nvim_here::ascii_upper(extension);
    }
  }
  if (listed) {
    FUZZ_CHECK(resolved && *resolved.value == path && asked.empty());
    return 0;
  }
  // Asked in order, up to and including the first file.
  std::size_t first_file = candidates.size();
  for (std::size_t n = 0; n < candidates.size(); ++n) {
    if (state_of(candidates[n]) == 1) {
      first_file = n;
      break;
    }
  }
  const std::size_t asked_count =
      first_file == candidates.size() ? candidates.size() : first_file + 1;
  FUZZ_CHECK(asked == std::vector<Text>(candidates.begin(), candidates.begin() + asked_count));
  FUZZ_CHECK(bool(resolved) == (first_file != candidates.size()));
  if (resolved) {
    FUZZ_CHECK(*resolved.value == candidates[first_file]);
  } else {
    // It names the path as written, and the look-up's answer only when that
    // was the one made.
    using enum nvim_here::Failure::Kind;
    const nvim_here::Failure::Kind kind = resolved.failure.kind;
    FUZZ_CHECK(resolved.failure.subject == path);
    FUZZ_CHECK(extensions.empty() ? (kind == look_up_failed || kind == only_a_directory)
                                  : kind == no_file_found);
    FUZZ_CHECK(kind != only_a_directory || state_of(path) == 2);
  }
  return 0;
}
