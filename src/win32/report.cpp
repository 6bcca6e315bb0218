#include "win32/report.hpp"

#include <windows.h>

#include <memory>

#include "runtime/fatal.hpp"
#include "win32/system.hpp"
#include "win32/wide.hpp"

namespace nvim_here::win32 {
namespace {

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

  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  const TextView name = length == 0 ? TextView(u"?") : file_base_name(from_wide(path, length));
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

Failure raise(Failure::Kind kind, std::uint32_t code, TextView subject, SourceSite where) {
  Failure failure{.kind = kind, .code = code, .subject = subject, .where = where};
  // Skip this function: the stack starts where the failure was seen.
  failure.stack.depth =
      RtlCaptureStackBackTrace(1, CallStack::kCapacity, failure.stack.addresses, nullptr);
  return failure;
}

void end_with_report(const Failure& failure) {
  const Text system_text = needs_system_text(failure.kind) ? system_message(failure.code) : Text();
  Text report = report_heading(failure, system_text);
  for (std::uint16_t i = 0; i < failure.stack.depth; ++i) {
    if (!append_stack_frame(report, failure.stack.addresses[i])) break;
  }

  HANDLE error = runtime::usable_standard_handle(STD_ERROR_HANDLE);
  if (error != nullptr && !write_to_console(error, report)) write_utf8(error, report);
  ExitProcess(2);
}

}  // namespace nvim_here::win32
