#include "runtime/fixed_report.hpp"

#include <windows.h>

#include <string_view>

#include "runtime/standard_outputs.hpp"

namespace nvim_here::runtime {

void end_with_fixed_report(const char* what) {
  if (void* error = standard_error()) {
    for (std::string_view part :
         {"panic: ", what, "\n\nraised in the C++ runtime: no call stack\n"}) {
      write_bytes(error, part.data(), part.size());
    }
  }
  ExitProcess(2);
}

}  // namespace nvim_here::runtime
