// Stands in for the editor when the memory a launcher holds while the editor
// runs is measured: prints its parent's committed memory, in bytes, as
// "pagefile=N private=N", and ends. (Under Wine the figure is in
// PagefileUsage, and PrivateUsage stays 0.)
#include <windows.h>
// tlhelp32.h and psapi.h need windows.h first.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>

namespace {

DWORD parent_id() {
  const DWORD self = GetCurrentProcessId();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

}  // namespace

int main() {
  HANDLE parent = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, parent_id());
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (parent == nullptr ||
      !GetProcessMemoryInfo(parent, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters))) {
    std::printf("error=%lu\n", GetLastError());
    return 1;
  }
  std::printf("pagefile=%zu private=%zu\n", counters.PagefileUsage, counters.PrivateUsage);
  CloseHandle(parent);
  return 0;
}
