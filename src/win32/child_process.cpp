#include "win32/child_process.hpp"

#include <windows.h>

#include <memory>

#include "win32/report.hpp"
#include "win32/wide.hpp"

namespace nvim_here::win32 {
namespace {

// The values the launcher's behaviour is defined by; spelled out so that a
// header that defines them differently cannot change what the child gets.
constexpr DWORD kCreationFlags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
static_assert(kCreationFlags == 0x80400);
static_assert(PROC_THREAD_ATTRIBUTE_HANDLE_LIST == 0x20002);
static_assert(STARTF_USESTDHANDLES == 0x100);
static_assert(INFINITE == 0xffffffff);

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

// What the child writes to in place of a standard handle this process lacks:
// the console when there is one, so that the editor still shows, else NUL.
FileHandle substitute_output(SECURITY_ATTRIBUTES& inheritable) {
  // Console queries on the handle need read access as well as write access.
  FileHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                                 nullptr));
  if (console.valid()) return console;
  return FileHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
}

// Creates the child and gives its process handle; or no handle, and in
// `error` the error code of the step that failed.
Handle create_process(const ChildCommand& command, DWORD& error) {
  auto failed = [&error] {
    error = GetLastError();
    return Handle();
  };

  // Inheritance is limited to a list, and a list may hold only inheritable
  // handles and none twice. The null device and the outputs the launcher was
  // given (often one handle) are this process's own, lent to the child as
  // private inheritable copies; a standard handle is never given away or
  // closed. A substitute for a missing output is the child's alone, so it is
  // opened inheritable (nothing else is started meanwhile).
  //
  // The handles below live until this function returns: the attribute list
  // refers to them, and CreateProcessW must find them open.
  FileHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  if (!input.valid()) return failed();

  SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                  .lpSecurityDescriptor = nullptr,
                                  .bInheritHandle = TRUE};
  const HANDLE lent[3] = {input.get(), command.outputs.output, command.outputs.error};
  HANDLE handle_list[3] = {};
  FileHandle substitutes[3];
  Handle copies[3];
  const HANDLE self = GetCurrentProcess();
  for (int i = 0; i < 3; ++i) {
    HANDLE& inherited = handle_list[i];
    if (lent[i] == nullptr) {
      substitutes[i] = substitute_output(inheritable);
      if (!substitutes[i].valid()) return failed();
      inherited = substitutes[i].get();
    } else {
      if (!DuplicateHandle(self, lent[i], self, &inherited, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return failed();
      }
      copies[i] = Handle(inherited);
    }
  }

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
  return Handle(created.hProcess);
}

}  // namespace

// Kept out of line, so that its call that raises stays one of its own
// (report.hpp).
[[gnu::noinline]] Handle start_child(const ChildCommand& command) {
  DWORD error = ERROR_SUCCESS;
  Handle process = create_process(command, error);
  if (!process.valid()) {
    end_with_report(raise({Failure::Kind::start_failed, error, command.application}));
  }
  return process;
}

// Kept out of line, and its two calls that raise kept two: merged, they
// would share one return address (report.hpp).
[[gnu::noinline, gnu::optimize("no-crossjumping")]] std::uint32_t wait_for_exit_code(
    Handle process) {
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    end_with_report(raise({Failure::Kind::wait_failed, GetLastError()}));
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) {
    end_with_report(raise({Failure::Kind::exit_code_unread, GetLastError()}));
  }
  return exit_code;
}

}  // namespace nvim_here::win32
