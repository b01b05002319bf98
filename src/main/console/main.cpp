// Entry of the headless edition: the same core as the window, driven from a
// terminal. Log lines go to stdout; commands come from stdin and, through the
// control channel, from "ctl" in another shell; Ctrl-C or SIGTERM stops every
// service and ends the program. On Windows the same run also serves as a
// Windows service (service_command.hpp). The exit statuses are in
// program_options.hpp.
#include <iostream>
#include <string>
#include <vector>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/instance_guard.hpp"
#include "main/app/startup.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "main/console/control/control_client.hpp"
#include "main/console/control/control_server.hpp"
#include "main/console/control/control_session.hpp"
#include "main/console/line_input.hpp"
#include "main/console/program_options.hpp"
#include "main/console/service_command.hpp"
#include "main/console/systemd_manager.hpp"
#include "main/console/this_build.hpp"
#include "platform/console_text.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/local_socket.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"

namespace qlws {
namespace {

// Each log line goes to stdout as it is written; the log keeps lines only for
// a panel that shows them again, which this edition does not have.
constexpr std::size_t kKeptLogLines = 200;

// The channel for "ctl", in the program directory; without it the program
// runs on and says why.
std::unique_ptr<ControlServer> open_control_channel(App& app, const std::shared_ptr<LineInput>& input,
                                                    const ServeSetup& setup) {
  const InstanceEdition edition = setup.edition;
  const auto path = app.paths().program_dir / kControlSocketName;
  auto server = ControlServer::start(path, [input] { input->wake(); }, app.log_sender());
  if (!server) {
    app.log().append(LogLevel::Warning, "控制通道没有开启，ctl 不可用：" + server.error());
    return nullptr;
  }
  const auto exe = executable_path();
  std::string program = exe ? path_to_utf8(*exe) : std::string("quorlo_list_web_server");
  if (setup.dir) program += " ctl --dir " + path_to_utf8(app.paths().program_dir);
  else program += " ctl";
  app.log().append(LogLevel::Progress,
                   edition == InstanceEdition::Service
                       ? "控制通道已开启：在“以管理员身份运行”的命令提示符中执行 " + program +
                             " <命令> 即可向本服务发送命令（ctl help 列出命令）"
                       : "控制通道已开启：以同一用户运行 " + program +
                             " <命令> 即可向本程序发送命令（ctl help 列出命令）");
  return std::move(*server);
}

// The directory given with --dir, made when missing and taken as an absolute
// path; else the executable's directory.
Result<std::filesystem::path> program_dir_of(const ServeSetup& setup) {
  if (!setup.dir) return find_program_dir();
  std::error_code ec;
  std::filesystem::create_directories(*setup.dir, ec);
  if (ec) return fail(path_to_utf8(*setup.dir) + "：" + os_error_text(ec));
  auto absolute = std::filesystem::absolute(*setup.dir, ec);
  if (ec) return fail(path_to_utf8(*setup.dir) + "：" + os_error_text(ec));
  return absolute.lexically_normal();
}

int serve(const ServeSetup& setup) {
  std::ostream& out = setup.out;
  std::atomic<bool>& stop_requested = install_stop_signals();
  // Every connection holds a descriptor: room for many, so that idle ones
  // cannot crowd out the launchers.
  raise_descriptor_limit();
  auto program_dir = program_dir_of(setup);
  if (!program_dir) {
    out << "程序启动失败：" << program_dir.error() << std::endl;
    return kExitStartFailed;
  }
  // A lock file that cannot be opened leaves the program without the guard.
  const InstanceClaim claim = claim_program_directory(*program_dir, setup.edition);
  if (claim.held_elsewhere) {
    out << "程序已在运行中，请勿重复打开。\n" << running_instance_line(claim.holder) << std::endl;
    return setup.edition == InstanceEdition::Service ? kExitAlreadyRunning : kExitOk;
  }
  auto paths = prepare_directories(*program_dir);
  if (!paths) {
    out << "程序启动失败：" << paths.error() << std::endl;
    return kExitStartFailed;
  }

  auto input = LineInput::start_stdin();
  const bool service = setup.edition == InstanceEdition::Service;
  const ConsoleOptions options{!service && stdout_shows_colours(), !service && stdin_is_terminal()};
  ConsoleUi ui(out, input, options, &stop_requested);
  AppOptions app_options;
  app_options.log_entries = kKeptLogLines;
  App app(ui, *paths, load_startup_config(*paths, port_is_free, this_build_cloud_address_rule()),
          std::move(app_options));
  ui.set_waiting_tick([&app] { app.tick(); });

  // The services first: the public address comes in the background, and
  // the question for it (on a terminal, when nothing is stored) only once
  // they serve.
  app.write_startup_lines();
  app.start_list_service();
  app.refresh_views();
  if (!options.interactive && !ui.listening()) {
    // Nobody can type "start" here: a service manager must see the failure
    // instead of a process that serves nothing.
    ui.print("列表服务没有启动，程序退出。");
    ui.flush();
    return kExitListServiceFailed;
  }
  auto control = open_control_channel(app, input, setup);
  app.start_address_discovery(options.interactive);
  ui.flush();
  setup.manager.ready();

  ConsoleCommands commands(app, ui);
  while (!stop_requested.load()) {
    if (auto pending = control ? control->next_request() : std::nullopt) {
      if (run_control_command(*pending, commands, ui, app, stop_requested) == CommandOutcome::Quit) break;
      continue;
    }
    if (auto line = input->next(std::chrono::milliseconds(300))) {
      if (commands.run(*line) == CommandOutcome::Quit) break;
    }
    app.tick();
    setup.manager.alive();
  }
  setup.manager.stopping();
  app.exit_program();
  ui.flush();
  stop_handled();
  return kExitOk;
}

// The password for "ctl login": typed without echo on a terminal, else the
// next line of stdin.
std::optional<std::string> read_password() {
  const bool terminal = stdin_is_terminal();
  if (terminal) {
    std::cerr << "密码：" << std::flush;
    set_terminal_echo(false);
  }
  std::optional<std::string> line = read_stdin_line();
  if (terminal) {
    set_terminal_echo(true);
    std::cerr << std::endl;
  }
  return line;
}

int control(const ProgramOptions& options) {
  std::filesystem::path dir;
  if (options.dir) {
    dir = path_from_utf8(*options.dir);
  } else if (auto program_dir = find_program_dir()) {
    dir = *program_dir;
  } else {
    std::cerr << program_dir.error() << std::endl;
    return kCtlFailed;
  }
  return run_control_client(dir, options.words, read_password, std::cout, std::cerr);
}

int run(int argc, char** argv) {
  const ConsoleText console;
  const ProgramOptions options = parse_program_options(command_line_words(argc, argv));
  switch (options.mode) {
    case ProgramMode::Serve: {
      const auto manager = systemd_manager_if_present();
      std::optional<std::filesystem::path> dir;
      if (options.dir) dir = path_from_utf8(*options.dir);
      return serve(ServeSetup{std::cout, *manager, InstanceEdition::Console, dir});
    }
    case ProgramMode::Service:
      return run_service_command(options.service_action, serve, std::cout, std::cerr);
    case ProgramMode::Help:
      std::cout << usage_text() << std::flush;
      return kExitOk;
    case ProgramMode::Version:
      std::cout << version_text() << std::flush;
      return kExitOk;
    case ProgramMode::Control:
      return control(options);
    case ProgramMode::Wrong:
      std::cerr << options.error << "\n" << std::flush;
      return kExitUsage;
  }
  return kExitUsage;
}

}  // namespace
}  // namespace qlws

int main(int argc, char** argv) { return qlws::run(argc, argv); }
