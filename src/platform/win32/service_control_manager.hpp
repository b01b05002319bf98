// The machine's service control manager: installing, removing, starting,
// stopping and asking after one service. Windows-only; texts are UTF-8.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qlws {

struct ServiceSpec {
  std::string name;
  std::string display_name;
  std::string description;
  std::string command_line;  // the executable's path in quotes, then its arguments
  std::string account;       // a virtual account ("NT SERVICE\{name}"): no password
};

enum class ServiceState { Stopped, StartPending, StopPending, Running, Other };

struct ServiceStatus {
  ServiceState state = ServiceState::Stopped;
  std::uint32_t process_id = 0;  // while it runs
  // How it last stopped: 0, or the service's own status when it stopped
  // with one (a Win32 code otherwise, in `system_exit_code`).
  std::uint32_t service_exit_code = 0;
  std::uint32_t system_exit_code = 0;
};

struct ServiceConfig {
  std::string display_name;
  std::string command_line;
  std::string account;
  bool starts_at_boot = false;
};

enum class ScmFailure {
  NotInstalled,    // no service of that name
  Denied,          // this user lacks the right (not an elevated administrator)
  AlreadyRunning,  // start: it runs
  NotRunning,      // stop: it does not run
  Other,
};

struct ScmError {
  ScmFailure kind;
  std::string text;  // the system's message
};

template <class T>
using ScmResult = std::expected<T, ScmError>;

// Creates the service to start at boot, or sets an existing one of that name
// to `spec`; true when it was created.
ScmResult<bool> install_service(const ServiceSpec& spec);
// The manager restarts the service after each of `delays` in turn when it
// ends without stopping properly, and forgets the count after `reset`.
ScmResult<void> set_service_recovery(const std::string& name, const std::vector<std::chrono::seconds>& delays,
                                     std::chrono::seconds reset);
// The same recovery also when the service stops with a status other than 0.
ScmResult<void> set_recovery_on_error_exit(const std::string& name);
ScmResult<void> delete_service(const std::string& name);
ScmResult<void> start_service(const std::string& name);
ScmResult<void> send_stop(const std::string& name);
ScmResult<ServiceStatus> query_service_status(const std::string& name);
ScmResult<ServiceConfig> query_service_config(const std::string& name);

}  // namespace qlws
