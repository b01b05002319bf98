// Entry of the window program: the single-instance guard, the toolkit, the
// steps of start-up before the main window exists (the side files of an
// earlier update, the directories, the settings), then the window program
// and its message loop. Nothing on the way waits for a person or the
// network: the update check and the public address come once it serves.
// The same executable is the watchdog of the crash keep-alive when its first
// argument says so (see watchdog.hpp).
#include <windows.h>
#include <commctrl.h>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "common/product.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "main/watchdog/program_arguments.hpp"
#include "main/win32/crash_handler.hpp"
#include "main/win32/dialogs.hpp"
#include "main/win32/fonts.hpp"
#include "main/win32/keep_alive.hpp"
#include "main/win32/program_update.hpp"
#include "main/win32/single_instance.hpp"
#include "main/win32/this_build.hpp"
#include "main/win32/toolkit.hpp"
#include "main/win32/watchdog.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_program.hpp"
#include "platform/console_text.hpp"
#include "platform/process.hpp"
#include "platform/self_update.hpp"

namespace qlws::win {
namespace {

// Start-up to the end of the run. Ok after a normal run; an error text when
// the program cannot start.
Status run_application(SingleInstance& guard, KeepAlive& keep_alive) {
  if (auto toolkit = init_toolkit(); !toolkit) return toolkit;
  const auto update_platform = system_update_platform();
  const UpdateBuild build = this_update_build();
  // The new program has a watchdog of its own; this one's ends with this run.
  auto end_process = [&keep_alive] {
    keep_alive.release();
    end_process_now();
  };
  ProgramUpdate update(guard, *update_platform, manifest_checker(build), end_process, build);
  update.remove_leftovers();
  auto program_dir = find_program_dir();
  if (!program_dir) return fail(program_dir.error());
  auto paths = prepare_directories(*program_dir);
  if (!paths) return fail(paths.error());
  StartupConfig config = load_startup_config(*paths);

  AppOptions options = window_program_options();
  keep_alive.add_to(options);
  options.check_update = [&update](DialogPort& dialogs) { update.on_request(dialogs); };
  // A build that can never replace itself asks no manifest (attach() says why).
  if (!update.unavailable()) options.check_update_at_start = background_manifest_checker(build);
  options.offer_update = [&update](DialogPort& dialogs, const UpdateInfo& info) { update.offer(dialogs, info); };
  WindowProgram program(*paths, std::move(config), std::move(options));
  update.attach(program);
  if (auto started = program.start(); !started) return started;
  run_message_loop();
  program.shut_down();
  return {};
}

// The arguments after the program's name.
ProgramArguments program_arguments() {
  return parse_program_arguments(command_line_words(0, nullptr));
}

void install_crash_handler_beside_program() {
  if (auto dir = find_program_dir()) install_crash_handler(*dir / path_from_utf8(kCrashDumpDirName));
}

}  // namespace
}  // namespace qlws::win

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace qlws;
  win::install_crash_handler_beside_program();
  const ProgramArguments arguments = win::program_arguments();
  if (arguments.kind == ProgramArguments::Kind::Watchdog) return win::run_watchdog(arguments.watchdog);
  if (arguments.kind == ProgramArguments::Kind::InvalidWatchdog) return 2;
  const bool restarted = arguments.kind == ProgramArguments::Kind::Restarted;
  win::SingleInstance guard;
  if (guard.another_runs() || guard.directory_taken()) {
    // The watchdog's restart found the program running (started meanwhile): nobody to tell.
    if (restarted) return 0;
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
  win::KeepAlive keep_alive(win::this_keep_alive_timings(), restarted);
  const Status run = win::run_application(guard, keep_alive);
  win::destroy_fonts();
  // A start that failed counts as an abnormal end: the watchdog tries again.
  if (run) keep_alive.release();
  if (!run) {
    MessageBoxW(nullptr, win::wide("程序启动失败：" + run.error()).c_str(), win::wide(kProductTitle).c_str(),
                MB_OK | MB_ICONERROR);
    return 1;
  }
  return 0;
}
