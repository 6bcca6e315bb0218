#include "win32/report.hpp"

#include <windows.h>

#include <memory>

#include "runtime/standard_outputs.hpp"
#include "win32/wide.hpp"

namespace nvim_here::win32 {
namespace {

// The values the launcher's behaviour is defined by; spelled out so that a
// header that defines them differently cannot change what the report says.
constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
static_assert(kMessageFlags == 0x3200);
constexpr DWORD kUsEnglish = 0x409;
constexpr DWORD kSystemLanguage = 0;  // the system's choice
constexpr DWORD kMessageCapacity = 300;

// Adds the call stack's line for a return address to `report`; false, and
// nothing added, past the last real frame: the walk may run beyond the
// thread's start into values that lie in no module.
bool append_stack_frame(Text& report, void* return_address) {
  const auto address = reinterpret_cast<std::uintptr_t>(return_address);
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(address), &module)) {
    return false;
  }
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (address < base || address - base >= nt->OptionalHeader.SizeOfImage) return false;

  // A module's path may be longer than MAX_PATH, as the manifest allows.
  const std::optional<Text> path = filled_text(
      [module](wchar_t* buffer, DWORD room) { return GetModuleFileNameW(module, buffer, room); },
      MAX_PATH);
  const TextView name = path && !path->empty() ? file_base_name(*path) : TextView(u"?");
  report += stack_frame_line(name, address - base);
  return true;
}

// Writes all of `text` to a console as UTF-16, unless the console stops
// taking it; false, with nothing written, when `out` is no console. Trying
// the write is what tells: a console query would need read access as well,
// which a console handle opened for writing alone lacks.
bool write_to_console(HANDLE out, const Text& text) {
  const wchar_t* rest = wide(text);
  auto left = static_cast<DWORD>(text.size());
  DWORD written = 0;
  bool is_console = false;
  while (left > 0 && WriteConsoleW(out, rest, left, &written, nullptr) && written > 0) {
    is_console = true;
    rest += written;
    left -= written;
  }
  return is_console;
}

void write_utf8(HANDLE out, const Text& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide(text), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  auto bytes = std::make_unique<char[]>(size);
  WideCharToMultiByte(CP_UTF8, 0, wide(text), static_cast<int>(text.size()), bytes.get(), size,
                      nullptr, nullptr);
  runtime::write_bytes(out, bytes.get(), static_cast<std::size_t>(size));
}

}  // namespace

Raised raise(const Failure& failure, const SourceSite& where) {
  Raised raised{.failure = failure, .where = where};
  // Skip this function: the stack starts where the failure was seen.
  raised.stack.depth =
      RtlCaptureStackBackTrace(1, CallStack::kCapacity, raised.stack.addresses, nullptr);
  return raised;
}

void end_with_report(const Raised& raised) {
  Text report = report_heading(raised.failure, raised.where, system_message);
  for (WORD i = 0; i < raised.stack.depth; ++i) {
    if (!append_stack_frame(report, raised.stack.addresses[i])) break;
  }

  HANDLE error = runtime::standard_error();
  if (error != nullptr && !write_to_console(error, report)) write_utf8(error, report);
  ExitProcess(2);
}

Text system_message(std::uint32_t code) {
  wchar_t message[kMessageCapacity];
  for (const DWORD language : {kUsEnglish, kSystemLanguage}) {
    const DWORD length =
        FormatMessageW(kMessageFlags, nullptr, code, language, message, kMessageCapacity, nullptr);
    if (length != 0) return trim_line_ends(from_wide(message, length));
  }
  return unknown_error_text(code);
}

}  // namespace nvim_here::win32
