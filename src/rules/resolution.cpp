#include "rules/resolution.hpp"

namespace nvim_here {
namespace {

char16_t ascii_lower(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool equal_ignoring_ascii_case(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The extension of the path's last component, from its last '.', or empty.
TextView path_extension(TextView path) {
  std::size_t dot = path.find_last_of(u".\\/:");
  if (dot == TextView::npos || path[dot] != u'.') return {};
  return path.substr(dot);
}

}  // namespace

std::vector<Text> executable_extensions(std::optional<TextView> pathext) {
  // Unset or empty, it stands for the system's own list.
  if (!pathext || pathext->empty()) pathext = u".COM;.EXE;.BAT;.CMD";
  std::vector<Text> extensions;
  std::size_t start = 0;
  while (start <= pathext->size()) {
    std::size_t end = pathext->find(u';', start);
    if (end == TextView::npos) end = pathext->size();
    TextView piece = pathext->substr(start, end - start);
    if (!piece.empty()) {
      Text extension;
      extension.reserve(piece.size() + 1);
      if (piece.front() != u'.') extension.push_back(u'.');
      for (char16_t unit : piece) extension.push_back(ascii_lower(unit));
      extensions.push_back(std::move(extension));
    }
    start = end + 1;
  }
  return extensions;
}

bool has_listed_extension(TextView path, std::span<const Text> extensions) {
  TextView extension = path_extension(path);
  if (extension.empty()) return false;
  for (const Text& listed : extensions) {
    if (equal_ignoring_ascii_case(extension, listed)) return true;
  }
  return false;
}

Outcome<Text> resolve_executable(TextView path, std::span<const Text> extensions,
                                 WhyNotAFile why_not_a_file) {
  if (has_listed_extension(path, extensions)) return Text(path);
  const std::optional<NotAFile> why_not = why_not_a_file(path);
  if (!why_not) return Text(path);
  for (const Text& extension : extensions) {
    Text candidate = joined({path, extension});
    if (!why_not_a_file(candidate)) return candidate;
  }
  using enum Failure::Kind;
  // With no extensions to try, the only look-up made says best what failed.
  const Failure::Kind kind = !extensions.empty()     ? no_file_found
                             : why_not->is_directory ? only_a_directory
                                                     : look_up_failed;
  return Failure{.kind = kind, .code = why_not->error, .subject = path};
}

}  // namespace nvim_here
