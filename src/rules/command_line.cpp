#include "rules/command_line.hpp"

namespace nvim_here {
namespace {

bool needs_quotes(TextView argument) {
  return argument.empty() || argument.find_first_of(u" \t\n\v\"") != TextView::npos;
}

void append_quoted(Text& line, TextView argument) {
  line.push_back(u'"');
  std::size_t backslashes = 0;
  for (char16_t unit : argument) {
    if (unit == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: 2n+1 of them give n and a quote.
    line.append(unit == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    line.push_back(unit);
  }
  // The closing quote must not be escaped by the argument's own backslashes.
  line.append(backslashes * 2, u'\\');
  line.push_back(u'"');
}

}  // namespace

Text command_line(std::span<const Text> arguments) {
  Text line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) line.push_back(u' ');
    if (needs_quotes(arguments[i])) {
      append_quoted(line, arguments[i]);
    } else {
      line.append(arguments[i]);
    }
  }
  return line;
}

}  // namespace nvim_here
