// Entry of the window program: the single-instance guard, the toolkit, the
// steps of start-up before the main window exists (the side files of an
// earlier update, the update check), then the window program and its message
// loop.
#include <windows.h>
#include <commctrl.h>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "common/product.hpp"
#include "main/win32/dialogs.hpp"
#include "main/win32/fonts.hpp"
#include "main/win32/program_update.hpp"
#include "main/win32/single_instance.hpp"
#include "main/win32/this_build.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_program.hpp"
#include "platform/self_update.hpp"

namespace qlws::win {
namespace {

// Start-up to the end of the run. Ok after a normal run or a cancelled
// address dialog; an error text when the program cannot start.
Status run_application(SingleInstance& guard) {
  if (auto toolkit = init_toolkit(); !toolkit) return toolkit;
  const auto update_platform = system_update_platform();
  const UpdateBuild build = this_update_build();
  ProgramUpdate update(guard, *update_platform, manifest_checker(build), end_process_now, build);
  update.at_start();
  auto program_dir = find_program_dir();
  if (!program_dir) return fail(program_dir.error());
  auto paths = prepare_directories(*program_dir);
  if (!paths) return fail(paths.error());
  StartupConfig config = load_startup_config(*paths);

  AppOptions options = window_program_options();
  options.check_update = [&update](DialogPort& dialogs) { update.on_request(dialogs); };
  WindowProgram program(*paths, std::move(config), std::move(options));
  update.attach(program);
  auto started = program.start();
  if (!started) return fail(started.error());
  if (*started) run_message_loop();
  program.shut_down();
  return {};
}

}  // namespace
}  // namespace qlws::win

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace qlws;
  win::SingleInstance guard;
  if (guard.another_runs() || guard.directory_taken()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    win::Win32Dialogs dialogs;
    if (guard.another_runs()) {
      win::hand_over_to_running_instance(dialogs, win::window_title());
    } else {
      win::refuse_for_directory(dialogs, guard.directory_holder());
    }
    return 0;
  }
  const Status run = win::run_application(guard);
  win::destroy_fonts();
  if (!run) {
    MessageBoxW(nullptr, win::wide("程序启动失败：" + run.error()).c_str(), win::wide(kProductTitle).c_str(),
                MB_OK | MB_ICONERROR);
    return 1;
  }
  return 0;
}
