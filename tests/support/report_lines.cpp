// Writes the first lines of the launcher's reports for the cases the checks
// outside C++ expect (the shell scripts, the PowerShell judges and their
// Pester tests, the Windows job), made by the launcher's own rule code, so
// that its words are said once, in src/rules/failure.cpp.
//
//   report-lines EDITOR OUTPUT [crlf]
//
// One "NAME=LINE" line for each case, LINE the whole first line, "panic: "
// and all. EDITOR is the path the build's launcher starts. Where the words
// hold the system's text for an error, LINE holds %SYSTEM_TEXT% in its
// place, for the reader to fill in with the running system's own. With
// crlf the lines end as Windows' texts do.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "rules/failure.hpp"

namespace {

using nvim_here::Failure;
using nvim_here::Text;
using nvim_here::TextView;

constexpr char16_t kSystemText[] = u"%SYSTEM_TEXT%";

// UTF-8 to UTF-16 and back, for the editor's path and the lines; a byte that
// starts no sequence stands for itself.
Text from_utf8(std::string_view bytes) {
  Text text;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    std::uint32_t point = length == 1   ? lead
                          : length == 2 ? lead & 0x1fu
                          : length == 3 ? lead & 0x0fu
                                        : lead & 0x07u;
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3fu);
    }
    if (point >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
    } else {
      text.push_back(static_cast<char16_t>(point));
    }
    i += length;
  }
  return text;
}

std::string to_utf8(TextView text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t point = text[i];
    if (point >= 0xd800 && point < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
        text[i + 1] < 0xe000) {
      point = 0x10000 + ((point - 0xd800) << 10) + (text[++i] - 0xdc00);
    }
    if (point < 0x80) {
      bytes.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      bytes.push_back(static_cast<char>(0xc0 | (point >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else if (point < 0x10000) {
      bytes.push_back(static_cast<char>(0xe0 | (point >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    } else {
      bytes.push_back(static_cast<char>(0xf0 | (point >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3f)));
      bytes.push_back(static_cast<char>(0x80 | (point & 0x3f)));
    }
  }
  return bytes;
}

Text placeholder(std::uint32_t) {
  return Text(kSystemText);
}

// The report's first line for `failure`, as the launcher writes it.
std::string first_line(const Failure& failure) {
  const Text heading = nvim_here::report_heading(failure, {}, placeholder);
  return to_utf8(TextView(heading).substr(0, heading.find(u'\n')));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string_view(argv[3]) == "crlf")) {
    std::fprintf(stderr, "usage: report-lines EDITOR OUTPUT [crlf]\n");
    return 2;
  }
  const Text editor = from_utf8(argv[1]);
  const char* line_end = argc == 4 ? "\r\n" : "\n";
  using enum Failure::Kind;
  std::string lines;
  auto add = [&](const std::string& name, const Failure& failure) {
    lines += name + "=" + first_line(failure) + line_end;
  };
  // The exit codes the checks try: decimal up to 65535, and above it.
  for (std::uint32_t code : {1u, 2u, 3u, 5u, 10u, 65535u, 65536u, 0xc0000005u, 0xffffffffu}) {
    add("editor-ended-" + std::to_string(code), {.kind = editor_failed, .code = code});
  }
  // No file at the path, no folder above it, Wine's internal error.
  for (std::uint32_t code : {2u, 3u, 1359u}) {
    add("start-failed-" + std::to_string(code),
        {.kind = start_failed, .code = code, .subject = editor});
  }
  add("no-file-found", {.kind = no_file_found, .subject = editor});
  add("only-a-directory", {.kind = only_a_directory, .subject = editor});
  add("look-up-failed-3", {.kind = look_up_failed, .code = 3, .subject = editor});
  add("wait-failed-6", {.kind = wait_failed, .code = 6});
  add("exit-code-unread-6", {.kind = exit_code_unread, .code = 6});

  std::FILE* output = std::fopen(argv[2], "wb");
  if (output == nullptr || std::fwrite(lines.data(), 1, lines.size(), output) != lines.size() ||
      std::fclose(output) != 0) {
    std::fprintf(stderr, "report-lines: could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
