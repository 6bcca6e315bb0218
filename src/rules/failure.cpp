#include "rules/failure.hpp"

namespace nvim_here {

Text error_text(const Failure& failure, SystemText system_text) {
  using enum Failure::Kind;
  // Every kind has its case, so that a new one is flagged by the compiler;
  // those whose words include the system's text ask for it here.
  switch (failure.kind) {
    case editor_failed:
      return exit_status_text(failure.code);
    case no_file_found:
      return not_found_text(failure.subject, u"file does not exist");
    case only_a_directory:
      return not_found_text(failure.subject, u"is a directory");
    case look_up_failed:
      return not_found_text(failure.subject, system_text(failure.code));
    case start_failed:
      return start_failed_text(failure.subject, system_text(failure.code));
    case wait_failed:
      return operation_failed_text(u"WaitForSingleObject", system_text(failure.code));
    case exit_code_unread:
      return operation_failed_text(u"GetExitCodeProcess", system_text(failure.code));
  }
  __builtin_unreachable();
}

Text report_heading(const Failure& failure, const SourceSite& where, SystemText system_text) {
  return joined({u"panic: ", error_text(failure, system_text), u"\n\nraised in ",
                 from_ascii(where.function), u"\n\tat ", file_base_name(from_ascii(where.file)),
                 u":", decimal(where.line), u"\ncall stack:\n"});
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

}  // namespace nvim_here
