#include "rules/failure.hpp"

namespace nvim_here {

bool needs_system_text(Failure::Kind kind) {
  using enum Failure::Kind;
  return kind == look_up_failed || kind == start_failed || kind == wait_failed ||
         kind == exit_code_unread;
}

Text error_text(const Failure& failure, TextView system_text) {
  using enum Failure::Kind;
  const TextView reason = needs_system_text(failure.kind)    ? system_text
                          : failure.kind == only_a_directory ? TextView(u"is a directory")
                                                             : TextView(u"file does not exist");
  switch (failure.kind) {
    case editor_failed:
      return exit_status_text(failure.code);
    case start_failed:
      return start_failed_text(failure.subject, reason);
    case wait_failed:
      return operation_failed_text(u"WaitForSingleObject", reason);
    case exit_code_unread:
      return operation_failed_text(u"GetExitCodeProcess", reason);
    default:
      return not_found_text(failure.subject, reason);
  }
}

Text report_heading(const Failure& failure, TextView system_text) {
  return joined({u"panic: ", error_text(failure, system_text), u"\n\nraised in ",
                 from_ascii(failure.where.function), u"\n\tat ",
                 file_base_name(from_ascii(failure.where.file)), u":", decimal(failure.where.line),
                 u"\ncall stack:\n"});
}

Text stack_frame_line(TextView module, std::uintptr_t offset) {
  return joined({u"\t", module, u"+", hexadecimal(offset), u"\n"});
}

Text exit_status_text(std::uint32_t exit_code) {
  return joined(
      {u"exit status ", exit_code <= 0xffff ? decimal(exit_code) : hexadecimal(exit_code)});
}

Text quoted_path(TextView path) {
  Text quoted(u"\"");
  for (char16_t unit : path) {
    if (unit == u'\\' || unit == u'"') quoted.push_back(u'\\');
    quoted.push_back(unit);
  }
  quoted.push_back(u'"');
  return quoted;
}

Text not_found_text(TextView path, TextView reason) {
  return joined({u"exec: ", quoted_path(path), u": ", reason});
}

Text start_failed_text(TextView application, TextView system_text) {
  return joined({u"fork/exec ", application, u": ", system_text});
}

Text operation_failed_text(TextView operation, TextView system_text) {
  return joined({operation, u": ", system_text});
}

Text trim_line_ends(TextView message) {
  std::size_t end = message.find_last_not_of(u"\r\n");
  return Text(message.substr(0, end == TextView::npos ? 0 : end + 1));
}

Text unknown_error_text(std::uint32_t code) {
  return joined({u"winapi error #", decimal(code)});
}

TextView file_base_name(TextView path) {
  std::size_t separator = path.find_last_of(u"\\/");
  return separator == TextView::npos ? path : path.substr(separator + 1);
}

}  // namespace nvim_here
