// nvim-here: starts the editor in the current directory and waits for it.
// Any failure, the editor's own non-zero exit included, ends the launcher
// with a report on standard error and exit status 2.
#include <utility>

#include "editor_path.hpp"
#include "rules/command_line.hpp"
#include "rules/environment.hpp"
#include "rules/resolution.hpp"
#include "runtime/heap.hpp"
#include "runtime/standard_outputs.hpp"
#include "win32/child_process.hpp"
#include "win32/environment.hpp"
#include "win32/files.hpp"
#include "win32/report.hpp"

using namespace nvim_here;

namespace {

// Starts the editor and gives its process handle, or ends the run with a
// report. Everything made on the way lives on a heap of its own that is
// given back before this returns, so that while the editor runs the
// launcher holds its process handle alone. Kept out of line, so that its call
// that raises stays one of its own (win32/report.hpp).
[[gnu::noinline]] win32::Handle start_editor(const runtime::StandardOutputs& outputs) {
  const runtime::ScratchHeap preparation;

  // The command is fixed when the launcher is built; its own arguments are
  // never read.
  const Text arguments[] = {kEditorPath, u"."};
  const Text& editor = arguments[0];

  const std::vector<Text> extensions =
      executable_extensions(win32::environment_variable(u"PATHEXT"));
  const Outcome<Text> application = resolve_executable(editor, extensions, win32::why_not_a_file);
  if (!application) win32::end_with_report(win32::raise(application.failure));

  const win32::EnvironmentStrings environment_strings;
  const Text environment =
      child_environment_block(split_environment_block(environment_strings.block()),
                              win32::fold_names, win32::windows_directory());

  Text line = command_line(arguments);
  return win32::start_child({*application.value, line, environment, outputs});
}

}  // namespace

int main() {
  // The editor's output goes where the launcher's own goes, and a report to
  // where its standard error is now: both are read before anything else.
  const runtime::StandardOutputs outputs = runtime::read_standard_outputs();
  win32::Handle editor = start_editor(outputs);

  const std::uint32_t exit_code = win32::wait_for_exit_code(std::move(editor));
  if (exit_code != 0) {
    win32::end_with_report(win32::raise({Failure::Kind::editor_failed, exit_code}));
  }
  return 0;
}
