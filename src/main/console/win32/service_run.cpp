// The console edition under the service control manager: its log goes to
// 服务日志.txt beside the program, the manager hears when the services are
// up and when the exit begins, and a stop or the system's shut-down ends the
// run as Ctrl-C does (every service stopped, the visits saved).
#include <atomic>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "main/console/log_file.hpp"
#include "main/console/service_command.hpp"
#include "main/console/win32/service_identity.hpp"
#include "platform/process.hpp"
#include "platform/win32/service_host.hpp"

namespace qlws {

namespace {

class ReportingManager final : public ServiceManager {
 public:
  explicit ReportingManager(ServiceStatusReport& report) : report_(report) {}
  void ready() override { report_.running(); }
  void alive() override { report_.starting(); }  // nothing once it runs
  void stopping() override { report_.stopping(); }

 private:
  ServiceStatusReport& report_;
};

}  // namespace

int run_as_windows_service(const ServeFunction& serve, std::ostream& err) {
  std::atomic<bool>& stop_requested = install_stop_signals();
  auto status = run_as_service(
      [&serve](ServiceStatusReport& report) {
        auto program_dir = find_program_dir();
        if (!program_dir) return kExitStartFailed;
        LogFile log(*program_dir / path_from_utf8(kServiceLogName));
        ReportingManager manager(report);
        return serve(ServeSetup{log, manager, InstanceEdition::Service});
      },
      [&stop_requested] { stop_requested.store(true); });
  if (!status) {
    err << "service run 只在服务管理器启动本程序时使用；安装服务请用 service install（" << status.error() << "）。"
        << std::endl;
    return kExitUsage;
  }
  return *status;
}

}  // namespace qlws
