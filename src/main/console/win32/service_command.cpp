// The service commands for the program directory of this executable. Each
// says in one or a few lines what it did or why it could not; the service
// control manager does the work.
#include "main/console/service_command.hpp"

#include <chrono>
#include <fstream>
#include <thread>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "main/console/win32/service_identity.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/win32/directory_access.hpp"
#include "platform/win32/service_control_manager.hpp"
#include "settings/app_config.hpp"

#include <nlohmann/json.hpp>

namespace qlws {

// The run under the service manager (service_run.cpp).
int run_as_windows_service(const ServeFunction& serve, std::ostream& err);

namespace {

using namespace std::chrono_literals;

// The recovery the service manager applies when the service ends without
// stopping properly: a restart after each delay in turn, the count
// forgotten after a day without failure.
const std::vector<std::chrono::seconds> kRestartDelays = {5s, 30s, 120s};
constexpr std::chrono::seconds kRecoveryReset = std::chrono::hours(24);

// A start may wait for the public address services (three of 4 s each).
constexpr auto kStartTime = 90s;
constexpr auto kStopTime = 60s;
constexpr auto kPollStep = 200ms;

// What every action except Run works with, filled once by run_service_command. The streams are
// references, so a Context must not outlive the call that made it.
struct Context {
  std::filesystem::path program_dir;
  std::filesystem::path executable;
  ServiceIdentity identity;
  std::ostream& out;
  std::ostream& err;

  std::filesystem::path log_path() const { return program_dir / path_from_utf8(kServiceLogName); }
  // A command line the operator can type, built from the executable's present file name so that it
  // stays right after a rename: for a program named x.exe, "start" gives "x.exe service start".
  std::string command(std::string_view action) const {
    return path_to_utf8(executable.filename()) + " service " + std::string(action);
  }
};

// One line for a failure of the service manager; the exit status that goes with it.
int report_failure(const Context& context, const ScmError& error, std::string_view action) {
  // Two kinds get advice and an exit status of their own; the rest show the manager's text and end
  // in kServiceFailed. NotRunning and AlreadyRunning would land there too, so stop_and_wait and
  // start pick them out before they call this.
  switch (error.kind) {
    case ScmFailure::Denied:
      context.err << "需要管理员权限：请在“以管理员身份运行”的命令提示符中执行 " << context.command(action) << "。"
                  << std::endl;
      return kServiceDenied;
    case ScmFailure::NotInstalled:
      context.err << "本目录（" << path_to_utf8(context.program_dir) << "）没有安装服务：先执行 "
                  << context.command("install") << "（需要管理员权限）。" << std::endl;
      return kServiceNotInstalled;
    default:
      context.err << "服务管理器拒绝了 " << context.command(action) << "：" << error.text << std::endl;
      return kServiceFailed;
  }
}

// Why the service last stopped, in words.
std::string stop_reason(const ServiceStatus& status) {
  // The service's own code is looked at first. Only a 0 there leaves the switch and lets the
  // system's code decide.
  switch (status.service_exit_code) {
    case 0:
      break;
    case kExitStartFailed:
      return "启动失败：程序目录、列表目录或网页目录不可用，或没有服务器地址";
    case kExitListServiceFailed:
      return "列表服务没有启动（端口被其他程序占用，或不在 9588–9999 之间）";
    case kExitAlreadyRunning:
      return "本目录已有实例在运行";
    default:
      return "退出代码 " + std::to_string(status.service_exit_code);
  }
  // With a service code of 0, a system code other than 0 is an error of the operating system and
  // gets its text; 0 in both is an ordinary stop.
  if (status.system_exit_code != 0) return os_error_text(static_cast<int>(status.system_exit_code));
  return "正常停止";
}

// Whether config.json holds a cloud login (it is only read here: the file
// belongs to the instance that may run).
bool has_stored_login(const std::filesystem::path& program_dir) {
  std::ifstream file(program_dir / kConfigFileName, std::ios::binary);
  if (!file) return false;
  // The last argument turns exceptions off: broken JSON comes back as a discarded value, so a
  // damaged config.json counts as holding no login instead of ending the install with an
  // exception.
  const nlohmann::json value = nlohmann::json::parse(file, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return false;
  const auto token = value.find("list_token");
  // The type is tested before get, which would throw on a number or null. An empty token counts as
  // no login.
  return token != value.end() && token->is_string() && !token->get<std::string>().empty();
}

// The last line the service wrote into its log, if any.
std::string last_log_line(const std::filesystem::path& log) {
  std::ifstream file(log, std::ios::binary);
  if (!file) return {};
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // At most the last 4096 bytes are read, however long the log has grown: with 10000 bytes,
  // reading starts at 5904. A last line longer than that comes back without its beginning.
  const std::streamoff from = size > 4096 ? size - 4096 : 0;
  file.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  // The line breaks at the end are gone by now, so the last one left stands just before the last
  // line: "a\nb\r\n" gives "b". With none left, the whole tail is the line.
  const std::size_t start = tail.find_last_of('\n');
  return start == std::string::npos ? tail : tail.substr(start + 1);
}

// Polls until the service is in `wanted` or stopped, or the time is up.
ScmResult<ServiceStatus> wait_for(const std::string& name, ServiceState wanted, std::chrono::seconds limit) {
  // The steady clock keeps the limit right when the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto status = query_service_status(name);
    // Stopped ends the wait even when Running is wanted, so a failed start is reported at once and
    // not after 90 s. At the deadline the state last seen is returned as a success, so callers
    // must compare the state themselves.
    if (!status || status->state == wanted || status->state == ServiceState::Stopped ||
        std::chrono::steady_clock::now() >= deadline) {
      return status;
    }
    std::this_thread::sleep_for(kPollStep);
  }
}

// The service has to exist before its recovery and its account's access can be set, and a failure
// of either deletes it again. The steps after these two only add notes to the output; the result
// is then kExitOk.
int install(const Context& context) {
  const ServiceIdentity& identity = context.identity;
  const std::string dir = path_to_utf8(context.program_dir);
  // The executable's path is quoted because it may contain spaces, and "service run" after it
  // brings the started process to run_as_windows_service.
  ServiceSpec spec{identity.name, identity.display_name,
                   "把 " + dir + " 中的列表文件和网页站点通过 HTTP 提供给游戏启动器和浏览器。",
                   "\"" + path_to_utf8(context.executable) + "\" service run", identity.account};
  auto installed = install_service(spec);
  if (!installed) return report_failure(context, installed.error(), "install");
  // Without recovery or the right to write its directory the service would
  // not do its job: it is removed again.
  auto undo = [&](const std::string& what, const std::string& why) {
    (void)delete_service(identity.name);
    context.err << what << "失败：" << why << "；服务已删除，没有安装。" << std::endl;
    return kServiceFailed;
  };
  if (auto recovery = set_service_recovery(identity.name, kRestartDelays, kRecoveryReset); !recovery) {
    return undo("设置服务的恢复选项", recovery.error().text);
  }
  if (auto granted = grant_directory_access(context.program_dir, identity.account_sid); !granted) {
    return undo("允许服务账户写入 " + dir + " ", granted.error());
  }
  // The value in `installed` tells a new service (true) from one that was already there and got
  // its settings anew (false).
  context.out << (*installed ? "服务已安装：" : "服务已按本目录重新设置：") << identity.name << "（"
              << identity.display_name << "）\n"
              << "开机自动启动；账户 " << identity.account << "，它可以写入 " << dir << "。\n"
              << "异常退出后，服务管理器在 5 秒、30 秒、2 分钟后各重启一次；一天没有异常后重新计数。\n";
  // A failure here does not undo the install: restarts after a crash work without this setting,
  // and only stops with an error status depend on it.
  if (auto on_error = set_recovery_on_error_exit(identity.name); !on_error) {
    context.out << "注意：以非 0 状态停止时不会自动重启（" << on_error.error().text << "）；崩溃后的重启照常。\n";
  }
  if (has_stored_login(context.program_dir)) {
    context.out << "注意：config.json 中的云端登录是用当前用户的密钥加密的，服务的账户读不了它；"
                   "服务启动后，请在管理员命令提示符中执行 ctl login 重新登录。\n";
  }
  context.out << "日志写在 " << path_to_utf8(context.log_path()) << "；启动服务：" << context.command("start")
              << std::endl;
  return kExitOk;
}

// Stops the service if it runs and waits until it stopped; the exit status
// when that failed.
std::optional<int> stop_and_wait(const Context& context, std::string_view action, bool quiet_when_stopped) {
  const std::string& name = context.identity.name;
  if (auto sent = send_stop(name); !sent) {
    // A service that is not running is already where the caller wants it, so this counts as
    // success. uninstall asks for silence here, while stop tells the operator.
    if (sent.error().kind == ScmFailure::NotRunning) {
      if (!quiet_when_stopped) context.out << "服务没有在运行。" << std::endl;
      return std::nullopt;
    }
    return report_failure(context, sent.error(), action);
  }
  // send_stop only asks for the stop; the service still needs time to end, and uninstall must not
  // go on to delete it before that.
  auto status = wait_for(name, ServiceState::Stopped, kStopTime);
  if (!status) return report_failure(context, status.error(), action);
  // The time ran out, for example with the service still in StopPending. The status returned here
  // also makes uninstall give up before it deletes anything.
  if (status->state != ServiceState::Stopped) {
    context.err << "服务在 " << kStopTime.count() << " 秒内没有停止，请用 " << context.command("status") << " 查看。"
                << std::endl;
    return kServiceFailed;
  }
  context.out << "服务已停止。" << std::endl;
  return std::nullopt;
}

int uninstall(const Context& context) {
  const ServiceIdentity& identity = context.identity;
  // Asked first, so that a directory without a service is reported as such before any stop is
  // tried.
  if (auto status = query_service_status(identity.name); !status) {
    return report_failure(context, status.error(), "uninstall");
  }
  if (auto failed = stop_and_wait(context, "uninstall", true)) return *failed;
  if (auto deleted = delete_service(identity.name); !deleted) {
    return report_failure(context, deleted.error(), "uninstall");
  }
  // The service is already gone at this point, so a failure to take the access back is only noted
  // and the command still succeeds.
  if (auto revoked = revoke_directory_access(context.program_dir, identity.account_sid); !revoked) {
    context.out << "注意：没能收回账户 " << identity.account << " 写入本目录的权限：" << revoked.error() << "\n";
  }
  context.out << "服务已卸载：" << identity.name << std::endl;
  return kExitOk;
}

int start(const Context& context) {
  const std::string& name = context.identity.name;
  if (auto started = start_service(name); !started) {
    // AlreadyRunning is no failure: the wait below then reports the service just as after a fresh
    // start.
    if (started.error().kind != ScmFailure::AlreadyRunning) return report_failure(context, started.error(), "start");
  }
  auto status = wait_for(name, ServiceState::Running, kStartTime);
  if (!status) return report_failure(context, status.error(), "start");
  // Any state other than Running or Stopped means that the time ran out; the service may still
  // come up later, hence the advice to look at its status.
  switch (status->state) {
    case ServiceState::Running:
      context.out << "服务正在运行（进程 " << status->process_id << "）。日志：" << path_to_utf8(context.log_path())
                  << std::endl;
      return kExitOk;
    case ServiceState::Stopped: {
      context.err << "服务没有启动：" << stop_reason(*status) << "。" << std::endl;
      // The exit code gives only the kind of failure, and the log may say more. A log that is
      // missing or empty yields an empty line, which is left out.
      if (const std::string line = last_log_line(context.log_path()); !line.empty()) {
        context.err << "服务日志的最后一行：" << line << std::endl;
      }
      return kServiceFailed;
    }
    default:
      context.err << "服务在 " << kStartTime.count() << " 秒内没有启动完成，请用 " << context.command("status")
                  << " 查看。" << std::endl;
      return kServiceFailed;
  }
}

// Ends in kExitOk also when the service was not running.
int stop(const Context& context) {
  if (auto failed = stop_and_wait(context, "stop", false)) return *failed;
  return kExitOk;
}

std::string state_text(const ServiceStatus& status) {
  switch (status.state) {
    case ServiceState::Running:
      return "正在运行（进程 " + std::to_string(status.process_id) + "）";
    case ServiceState::StartPending:
      return "正在启动";
    case ServiceState::StopPending:
      return "正在停止";
    case ServiceState::Stopped:
      return "已停止（" + stop_reason(status) + "）";
    case ServiceState::Other:
      break;
  }
  return "其他状态";
}

// Both queries come before the first output, so the operator sees either the whole report or a
// single error. Nothing is changed here.
int status(const Context& context) {
  const std::string& name = context.identity.name;
  auto config = query_service_config(name);
  if (!config) return report_failure(context, config.error(), "status");
  auto status = query_service_status(name);
  if (!status) return report_failure(context, status.error(), "status");
  context.out << "服务：" << name << "（" << config->display_name << "）\n"
              << "状态：" << state_text(*status) << "\n"
              << "启动方式：" << (config->starts_at_boot ? "开机自动启动" : "不随开机启动") << "\n"
              << "账户：" << config->account << "\n"
              << "程序：" << config->command_line << "\n"
              << "日志：" << path_to_utf8(context.log_path()) << std::endl;
  return kExitOk;
}

}  // namespace

int run_service_command(ServiceAction action, const ServeFunction& serve, std::ostream& out, std::ostream& err) {
  // Run branches off before the paths are looked up: it finds the program directory itself, once
  // the service manager has called it.
  if (action == ServiceAction::Run) return run_as_windows_service(serve, err);
  auto executable = executable_path();
  auto program_dir = find_program_dir();
  if (!executable || !program_dir) {
    // If both lookups failed, only the executable's error is shown.
    err << (executable ? program_dir.error() : executable.error()) << std::endl;
    return kServiceFailed;
  }
  const Context context{*program_dir, *executable, service_identity(*program_dir), out, err};
  switch (action) {
    case ServiceAction::Install:
      return install(context);
    case ServiceAction::Uninstall:
      return uninstall(context);
    case ServiceAction::Start:
      return start(context);
    case ServiceAction::Stop:
      return stop(context);
    case ServiceAction::Status:
    // Run has returned above; it is listed so that the switch names each action.
    case ServiceAction::Run:
      break;
  }
  return status(context);
}

}  // namespace qlws
