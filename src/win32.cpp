#include "win32.hpp"

#include <windows.h>

#include <memory>
#include <string_view>

namespace nvim_here::win32 {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

// The values the launcher's behaviour is defined by; spelled out so that a
// header that defines them differently cannot change what the child gets.
constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_IGNORE_INSERTS;
static_assert(kMessageFlags == 0x3200);
constexpr DWORD kCreationFlags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
static_assert(kCreationFlags == 0x80400);
static_assert(PROC_THREAD_ATTRIBUTE_HANDLE_LIST == 0x20002);
static_assert(STARTF_USESTDHANDLES == 0x100);
static_assert(INFINITE == 0xffffffff);
constexpr DWORD kUsEnglish = 0x409;
constexpr DWORD kMessageCapacity = 300;
constexpr USHORT kMaxTraceFrames = 32;

const wchar_t* wide(const Text& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

Text from_wide(const wchar_t* text, std::size_t length) {
  return Text(text, text + length);
}

// Handle owners, one per way the API says "no handle": most calls give NULL,
// CreateFileW gives INVALID_HANDLE_VALUE. Keeping them apart by type means a
// failed call is never mistaken for a handle.
template <HANDLE (*kNone)()>
class Owned {
 public:
  Owned() = default;
  explicit Owned(HANDLE handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, kNone())) {}
  Owned& operator=(Owned&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (valid()) CloseHandle(handle_);
  }

  bool valid() const { return handle_ != kNone(); }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = kNone();
};

HANDLE null_handle() {
  return nullptr;
}
HANDLE invalid_handle() {
  return INVALID_HANDLE_VALUE;
}
using Handle = Owned<null_handle>;
using FileHandle = Owned<invalid_handle>;

// The attribute list that tells CreateProcessW which handles to pass on.
class HandleListAttribute {
 public:
  bool initialize() {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<unsigned char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    list_ = list;
    return true;
  }
  // The list refers to `handles` until it is deleted: they must outlive it.
  bool set(HANDLE* handles, std::size_t count) {
    return UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                     count * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  HandleListAttribute() = default;
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;
  ~HandleListAttribute() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }

 private:
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;  // set once initialised
};

// Adds the call stack's line for a return address to `report`; false, and
// nothing added, past the last real frame: the walk may run beyond the
// thread's start into values that lie in no module.
bool append_stack_frame(Text& report, void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return false;
  }
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  if (where < base || where - base >= nt->OptionalHeader.SizeOfImage) return false;

  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  const TextView name =
      length == 0 ? TextView(u"?")
                  : file_base_name(TextView(reinterpret_cast<const char16_t*>(path), length));
  report += stack_frame_line(name, where - base);
  return true;
}

// What the child writes to in place of a standard handle this process lacks:
// the console when there is one, so that the editor still shows, else NUL.
FileHandle substitute_output() {
  // Console queries on the handle need read access as well as write access.
  FileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  if (console.valid()) return console;
  return FileHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
}

// The heap `allocate` takes from while a ScratchHeap lives. Constant
// initialisation: the launcher has no start-up code to run constructors.
HANDLE scratch_heap = nullptr;

HANDLE allocation_heap() {
  return scratch_heap != nullptr ? scratch_heap : GetProcessHeap();
}

// The standard handle `which` when it is one of this process's, and so one
// it can write to or lend; otherwise nullptr. A value that the parent passed
// without letting this process inherit it is none: GetFileType then fails,
// where a handle of a kind it does not know gives FILE_TYPE_UNKNOWN with
// NO_ERROR.
HANDLE usable_standard_handle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  SetLastError(NO_ERROR);
  const bool is_own = GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
  return is_own ? handle : nullptr;
}

// Writes all of `bytes` unless the handle stops taking them: a pipe may take
// a long write in parts.
void write_bytes(HANDLE out, const char* bytes, DWORD size) {
  DWORD written = 0;
  while (size > 0 && WriteFile(out, bytes, size, &written, nullptr) && written > 0) {
    bytes += written;
    size -= written;
  }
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

// An inheritable copy of `source`. The original is this process's to keep:
// a standard handle is only lent to the child, never given away or closed.
Handle inheritable_copy(HANDLE source) {
  HANDLE copy = nullptr;
  HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, source, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return Handle();
  return Handle(copy);
}

// Creates the child and gives its process handle; or nullptr, and in `error`
// the error code of the step that failed.
HANDLE create_process(const ChildCommand& command, DWORD& error) {
  auto failed = [&error] {
    error = GetLastError();
    return nullptr;
  };

  // The handles below live until this function returns: the attribute list
  // refers to them, and CreateProcessW must find them open.
  FileHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  if (!input.valid()) return failed();

  FileHandle substitutes[2];
  HANDLE outputs[2] = {command.outputs.output, command.outputs.error};
  for (int i = 0; i < 2; ++i) {
    if (outputs[i] != nullptr) continue;
    substitutes[i] = substitute_output();
    if (!substitutes[i].valid()) return failed();
    outputs[i] = substitutes[i].get();
  }

  // Inheritance is limited to a list, and a list may hold only inheritable
  // handles and none twice; standard output and error are often one handle.
  // Private inheritable copies satisfy both without touching the originals.
  Handle inherited[3] = {inheritable_copy(input.get()), inheritable_copy(outputs[0]),
                         inheritable_copy(outputs[1])};
  for (const Handle& copy : inherited) {
    if (!copy.valid()) return failed();
  }
  HANDLE handle_list[3] = {inherited[0].get(), inherited[1].get(), inherited[2].get()};

  HandleListAttribute attributes;
  if (!attributes.initialize() || !attributes.set(handle_list, 3)) return failed();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handle_list[0];
  startup.StartupInfo.hStdOutput = handle_list[1];
  startup.StartupInfo.hStdError = handle_list[2];
  startup.lpAttributeList = attributes.get();

  PROCESS_INFORMATION created{};
  if (!CreateProcessW(wide(command.application),
                      reinterpret_cast<wchar_t*>(command.command_line.data()), nullptr, nullptr,
                      TRUE, kCreationFlags, const_cast<wchar_t*>(wide(command.environment)),
                      nullptr, &startup.StartupInfo, &created)) {
    return failed();
  }
  CloseHandle(created.hThread);
  return created.hProcess;
}

}  // namespace

void* allocate(std::size_t size) {
  return HeapAlloc(allocation_heap(), 0, size);
}

void release(void* memory) {
  // Windows ends a 64-bit process at once when a block goes back to a heap
  // that did not give it, or goes back twice; Wine only fails the call. So
  // the launcher ends here itself, and such a fault shows under Wine too.
  if (memory != nullptr && !HeapFree(allocation_heap(), 0, memory)) {
    end_with_fixed_report("heap corruption");
  }
}

ScratchHeap::ScratchHeap() {
  // One thread allocates, so the heap needs no lock. Should there be no heap
  // to be had, the process heap serves, and holds on to what it gave.
  scratch_heap = HeapCreate(HEAP_NO_SERIALIZE, 0, 0);
}

ScratchHeap::~ScratchHeap() {
  if (scratch_heap != nullptr) HeapDestroy(std::exchange(scratch_heap, nullptr));
}

Failure raise(TextView text, SourceSite where) {
  Text report =
      report_heading(text, from_ascii(where.function), from_ascii(where.file), where.line);
  void* addresses[kMaxTraceFrames];
  // Skip this function: the trace starts where the failure was seen.
  const USHORT count = RtlCaptureStackBackTrace(1, kMaxTraceFrames, addresses, nullptr);
  for (USHORT i = 0; i < count && append_stack_frame(report, addresses[i]); ++i) {
  }
  return {std::move(report)};
}

void end_with_report(const Failure& failure) {
  const Text& report = failure.report;
  // With no standard error to write to, the exit status alone tells.
  HANDLE error = usable_standard_handle(STD_ERROR_HANDLE);
  if (error != nullptr && !write_to_console(error, report)) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide(report), static_cast<int>(report.size()),
                                         nullptr, 0, nullptr, nullptr);
    auto bytes = std::make_unique<char[]>(size > 0 ? size : 1);
    WideCharToMultiByte(CP_UTF8, 0, wide(report), static_cast<int>(report.size()), bytes.get(),
                        size, nullptr, nullptr);
    write_bytes(error, bytes.get(), static_cast<DWORD>(size > 0 ? size : 0));
  }
  ExitProcess(2);
}

void end_with_fixed_report(const char* what) {
  HANDLE error = usable_standard_handle(STD_ERROR_HANDLE);
  if (error != nullptr) {
    for (std::string_view part :
         {"panic: ", what, "\n\nraised in the C++ runtime: no call stack\n"}) {
      write_bytes(error, part.data(), static_cast<DWORD>(part.size()));
    }
  }
  ExitProcess(2);
}

Text system_message(std::uint32_t code) {
  wchar_t message[kMessageCapacity];
  DWORD length =
      FormatMessageW(kMessageFlags, nullptr, code, kUsEnglish, message, kMessageCapacity, nullptr);
  if (length == 0) {
    length = FormatMessageW(kMessageFlags, nullptr, code, 0, message, kMessageCapacity, nullptr);
  }
  if (length == 0) return unknown_error_text(code);
  return trim_line_ends(TextView(reinterpret_cast<const char16_t*>(message), length));
}

std::optional<Text> environment_variable(const char16_t* name) {
  const auto* wide_name = reinterpret_cast<const wchar_t*>(name);
  Text value(64, u'\0');
  for (;;) {
    // A zero result means "unset" or "empty"; only the last error tells which.
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(wide_name, reinterpret_cast<wchar_t*>(value.data()),
                                           static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return Text();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);  // too small: `length` counts the terminating NUL
  }
}

EnvironmentStrings::EnvironmentStrings()
    : strings_(reinterpret_cast<char16_t*>(GetEnvironmentStringsW())) {
  if (strings_ == nullptr) return;
  // Entry by entry, up to the empty string that ends the block.
  const char16_t* end = strings_;
  while (*end != u'\0') {
    while (*end != u'\0') ++end;
    ++end;
  }
  block_ = TextView(strings_, static_cast<std::size_t>(end - strings_) + 1);
}

EnvironmentStrings::~EnvironmentStrings() {
  if (strings_ != nullptr) FreeEnvironmentStringsW(reinterpret_cast<wchar_t*>(strings_));
}

Text fold_names(TextView names) {
  if (names.empty()) return Text();
  Text folded(names.size(), u'\0');
  // Without LCMAP_LINGUISTIC_CASING this is the file system's case table, the
  // one CompareStringOrdinal uses when told to ignore case.
  const int length = LCMapStringEx(
      LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(names.data()),
      static_cast<int>(names.size()), reinterpret_cast<wchar_t*>(folded.data()),
      static_cast<int>(folded.size()), nullptr, nullptr, 0);
  if (length != static_cast<int>(names.size())) return ascii_upper(names);
  // Windows compares names one unit at a time and leaves surrogates as they
  // are, where this also folds letters beyond the Basic Multilingual Plane:
  // their units go back as they were.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] >= 0xD800 && names[i] <= 0xDFFF) folded[i] = names[i];
  }
  return folded;
}

Text windows_directory() {
  wchar_t directory[MAX_PATH];
  UINT length = GetSystemWindowsDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return Text();
  return from_wide(directory, length);
}

std::optional<Text> why_not_a_file(TextView path) {
  const Text terminated(path);
  DWORD attributes = GetFileAttributesW(wide(terminated));
  if (attributes == INVALID_FILE_ATTRIBUTES) return system_message(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Text(u"is a directory");
  return std::nullopt;
}

Child::~Child() {
  if (process_ != nullptr) CloseHandle(process_);
}

Outcome<std::uint32_t> Child::wait_for_exit_code() {
  if (WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0) {
    return raise(operation_failed_text(u"WaitForSingleObject", system_message(GetLastError())));
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_, &exit_code)) {
    return raise(operation_failed_text(u"GetExitCodeProcess", system_message(GetLastError())));
  }
  CloseHandle(std::exchange(process_, nullptr));
  return static_cast<std::uint32_t>(exit_code);
}

StandardOutputs standard_outputs() {
  return {usable_standard_handle(STD_OUTPUT_HANDLE), usable_standard_handle(STD_ERROR_HANDLE)};
}

Outcome<Child> start_child(const ChildCommand& command) {
  DWORD error = ERROR_SUCCESS;
  HANDLE process = create_process(command, error);
  if (process == nullptr)
    return raise(start_failed_text(command.application, system_message(error)));
  return Child(process);
}

}  // namespace nvim_here::win32
