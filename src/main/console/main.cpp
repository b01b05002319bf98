// Entry of the headless edition: the same core as the window, driven from a
// terminal. Log lines go to stdout; commands come from stdin; Ctrl-C or
// SIGTERM stops every service and ends the program. The exit statuses are in
// program_options.hpp.
#include <iostream>
#include <string>
#include <vector>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/startup.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "main/console/line_input.hpp"
#include "main/console/program_options.hpp"
#include "platform/process.hpp"

namespace qlws {
namespace {

constexpr const char* kLockFileName = ".quorlo_list_web_server.lock";

std::string no_address_message(const AppPaths& paths) {
  return "未能获取公网 IP，且没有可用的服务器地址。请在 " +
         path_to_utf8(paths.program_dir / kConfigFileName) +
         " 中把 server_ip 设为本服务器的 IPv4 地址（例如 {\"server_ip\": \"203.0.113.5\"}）后重新启动，"
         "或在终端中启动本程序后按提示填写。";
}

int serve() {
  std::atomic<bool>& stop_requested = install_stop_signals();
  auto program_dir = find_program_dir();
  if (!program_dir) {
    std::cout << "程序启动失败：" << program_dir.error() << std::endl;
    return kExitStartFailed;
  }
  bool held_elsewhere = false;
  // A lock file that cannot be opened leaves the program without the guard.
  auto lock = try_lock_instance(*program_dir / kLockFileName, held_elsewhere);
  if (held_elsewhere) {
    std::cout << "程序已在运行中，请勿重复打开。" << std::endl;
    return kExitOk;
  }
  auto paths = prepare_directories(*program_dir);
  if (!paths) {
    std::cout << "程序启动失败：" << paths.error() << std::endl;
    return kExitStartFailed;
  }

  auto input = LineInput::start_stdin();
  const ConsoleOptions options{stdout_is_terminal(), stdin_is_terminal()};
  ConsoleUi ui(std::cout, input, options, &stop_requested);
  App app(ui, *paths, load_startup_config(*paths));
  ui.set_waiting_tick([&app] { app.tick(); });

  const AddressOutcome outcome = app.resolve_host_address(options.interactive);
  if (outcome == AddressOutcome::Cancelled) {
    ui.print("没有填写服务器地址，程序退出。");
    ui.flush();
    return kExitOk;
  }
  if (outcome == AddressOutcome::Unavailable) {
    app.write_config_warning();  // a server_ip lost with an invalid file says why
    ui.flush();
    ui.print(no_address_message(*paths));
    ui.flush();
    return kExitStartFailed;
  }
  app.write_startup_lines(outcome);
  app.start_list_service();
  app.refresh_views();
  if (!options.interactive && !ui.listening()) {
    // Nobody can type "start" here: a service manager must see the failure
    // instead of a process that serves nothing.
    ui.print("列表服务没有启动，程序退出。");
    ui.flush();
    return kExitListServiceFailed;
  }
  ui.flush();

  ConsoleCommands commands(app, ui);
  while (!stop_requested.load()) {
    if (auto line = input->next(std::chrono::milliseconds(300))) {
      if (commands.run(*line) == CommandOutcome::Quit) break;
    }
    app.tick();
  }
  app.exit_program();
  ui.flush();
  return kExitOk;
}

int run(int argc, char** argv) {
  const ProgramOptions options = parse_program_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.mode) {
    case ProgramMode::Serve:
      return serve();
    case ProgramMode::Help:
      std::cout << usage_text() << std::flush;
      return kExitOk;
    case ProgramMode::Version:
      std::cout << version_text() << std::flush;
      return kExitOk;
    case ProgramMode::Wrong:
      std::cerr << options.error << "\n" << std::flush;
      return kExitUsage;
  }
  return kExitUsage;
}

}  // namespace
}  // namespace qlws

int main(int argc, char** argv) { return qlws::run(argc, argv); }
