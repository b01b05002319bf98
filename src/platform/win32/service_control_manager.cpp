/*
 * Wraps the Win32 service calls. Apart from install_service, each public function opens the named
 * service through open_service with only the rights its own call needs, makes that call, and lets
 * the handles close on return. Failures come back as ScmError values built from the thread's last
 * error, so callers can branch on the kind and still show the system's message. No state is kept
 * between calls. Starting and stopping are only requests: they return before the service has got
 * there, and query_service_status shows the progress.
 */
#include "platform/win32/service_control_manager.hpp"

#include <windows.h>

#include <memory>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

// CloseServiceHandle closes manager and service handles alike, so one deleter fits both.
struct ServiceHandleCloser {
  void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// A code outside the four cases stays Other, but its message text is kept. For example, 1060
// (ERROR_SERVICE_DOES_NOT_EXIST) gives NotInstalled.
ScmError error_of(DWORD code) {
  ScmFailure kind = ScmFailure::Other;
  switch (code) {
    case ERROR_SERVICE_DOES_NOT_EXIST:
      kind = ScmFailure::NotInstalled;
      break;
    case ERROR_ACCESS_DENIED:
      kind = ScmFailure::Denied;
      break;
    case ERROR_SERVICE_ALREADY_RUNNING:
      kind = ScmFailure::AlreadyRunning;
      break;
    case ERROR_SERVICE_NOT_ACTIVE:
      kind = ScmFailure::NotRunning;
      break;
  }
  return ScmError{kind, os_error_text(static_cast<int>(code))};
}

// Call it directly after the failing call: another API call, even closing a handle, may replace
// the thread's last error. In `return last_error();` the error is read before the local handles
// are destroyed.
std::unexpected<ScmError> last_error() { return std::unexpected(error_of(GetLastError())); }

ScmResult<ServiceHandle> open_manager(DWORD access) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, access);
  if (!manager) return last_error();
  return ServiceHandle(manager);
}

// The manager handle closes on return; the service handle stays valid without it.
ScmResult<ServiceHandle> open_service(const std::string& name, DWORD manager_access, DWORD access) {
  auto manager = open_manager(manager_access);
  if (!manager) return std::unexpected(manager.error());
  SC_HANDLE service = OpenServiceW(manager->get(), utf8_to_wide(name).c_str(), access);
  if (!service) return last_error();
  return ServiceHandle(service);
}

ScmResult<void> set_description(SC_HANDLE service, const std::string& text) {
  // The structure takes a writable pointer, hence this named copy, which has to outlive the call.
  std::wstring description = utf8_to_wide(text);
  SERVICE_DESCRIPTIONW info{description.data()};
  if (!ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &info)) return last_error();
  return {};
}

std::string text_of(const wchar_t* text) { return text ? wide_to_utf8(text) : std::string(); }

}  // namespace

// Creates first and falls back to changing the existing service, so there is no gap between a
// check and the creation. A service that is already running uses a new command line only from its
// next start.
ScmResult<bool> install_service(const ServiceSpec& spec) {
  auto manager = open_manager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
  if (!manager) return std::unexpected(manager.error());
  const std::wstring name = utf8_to_wide(spec.name);
  const std::wstring display = utf8_to_wide(spec.display_name);
  const std::wstring command = utf8_to_wide(spec.command_line);
  const std::wstring account = utf8_to_wide(spec.account);
  bool created = true;
  SC_HANDLE service = CreateServiceW(manager->get(), name.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     command.c_str(), nullptr, nullptr, nullptr, account.c_str(), nullptr);
  if (!service && GetLastError() == ERROR_SERVICE_EXISTS) {
    created = false;
    service = OpenServiceW(manager->get(), name.c_str(), SERVICE_ALL_ACCESS);
    if (!service) return last_error();
    // Null arguments here mean "leave as it is", so an existing load group and dependencies
    // survive.
    if (!ChangeServiceConfigW(service, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              command.c_str(), nullptr, nullptr, nullptr, account.c_str(), nullptr,
                              display.c_str())) {
      // Saved before the close, which may overwrite it. The handle has no owner yet, so this path
      // closes it by hand.
      const DWORD error = GetLastError();
      CloseServiceHandle(service);
      return std::unexpected(error_of(error));
    }
  }
  // Reached with null only when creation failed for another reason than an existing name; the last
  // error is still CreateServiceW's.
  if (!service) return last_error();
  ServiceHandle held(service);
  (void)set_description(service, spec.description);  // only words for the services console
  return created;
}

// The n-th failure uses the n-th delay, and later failures repeat the last one: delays of 5 s and
// 30 s become actions of 5000 and 30000 ms, and a third failure waits 30000 ms again.
ScmResult<void> set_service_recovery(const std::string& name, const std::vector<std::chrono::seconds>& delays,
                                     std::chrono::seconds reset) {
  // Restarting needs SERVICE_START besides the right to change the configuration.
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG | SERVICE_START);
  if (!service) return std::unexpected(service.error());
  std::vector<SC_ACTION> actions;
  for (const auto delay : delays) {
    actions.push_back({SC_ACTION_RESTART, static_cast<DWORD>(std::chrono::milliseconds(delay).count())});
  }
  SERVICE_FAILURE_ACTIONSW info{};
  // In seconds, unlike the action delays, which are in milliseconds.
  info.dwResetPeriod = static_cast<DWORD>(reset.count());
  info.cActions = static_cast<DWORD>(actions.size());
  info.lpsaActions = actions.data();
  if (!ChangeServiceConfig2W(service->get(), SERVICE_CONFIG_FAILURE_ACTIONS, &info)) return last_error();
  return {};
}

// Sets only the flag; the restart actions themselves come from set_service_recovery, and without
// them the flag has nothing to trigger.
ScmResult<void> set_recovery_on_error_exit(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG);
  if (!service) return std::unexpected(service.error());
  SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
  if (!ChangeServiceConfig2W(service->get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag)) return last_error();
  return {};
}

ScmResult<void> delete_service(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, DELETE);
  if (!service) return std::unexpected(service.error());
  // Deletion only marks the service; it disappears once it has stopped and all handles to it are
  // closed. Finding it already marked therefore counts as success.
  if (!DeleteService(service->get()) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) return last_error();
  return {};
}

ScmResult<void> start_service(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_START);
  if (!service) return std::unexpected(service.error());
  // Returns once the service process has been launched, not when it reports running. A service
  // that already runs gives AlreadyRunning.
  if (!StartServiceW(service->get(), 0, nullptr)) return last_error();
  return {};
}

ScmResult<void> send_stop(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_STOP);
  if (!service) return std::unexpected(service.error());
  // ControlService requires somewhere to write the status; the result is not used.
  SERVICE_STATUS status{};
  if (!ControlService(service->get(), SERVICE_CONTROL_STOP, &status)) return last_error();
  return {};
}

ScmResult<ServiceStatus> query_service_status(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS);
  if (!service) return std::unexpected(service.error());
  SERVICE_STATUS_PROCESS process{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(service->get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&process),
                            sizeof process, &needed)) {
    return last_error();
  }
  ServiceStatus status;
  switch (process.dwCurrentState) {
    case SERVICE_STOPPED:
      status.state = ServiceState::Stopped;
      break;
    case SERVICE_START_PENDING:
      status.state = ServiceState::StartPending;
      break;
    case SERVICE_STOP_PENDING:
      status.state = ServiceState::StopPending;
      break;
    case SERVICE_RUNNING:
      status.state = ServiceState::Running;
      break;
    // The paused state and the pending states around it end up here.
    default:
      status.state = ServiceState::Other;
  }
  status.process_id = process.dwProcessId;
  // This code is a marker that the real one is in the service-specific field. A body run by
  // run_as_service that returns 3 is read back as service_exit_code 3 with system_exit_code 0; a
  // Win32 failure fills only system_exit_code.
  if (process.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) {
    status.service_exit_code = process.dwServiceSpecificExitCode;
  } else {
    status.system_exit_code = process.dwWin32ExitCode;
  }
  return status;
}

ScmResult<ServiceConfig> query_service_config(const std::string& name) {
  auto service = open_service(name, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG);
  if (!service) return std::unexpected(service.error());
  DWORD needed = 0;
  // Expected to fail: with no buffer it only reports the bytes needed, which cover the structure
  // and the strings stored behind it.
  QueryServiceConfigW(service->get(), nullptr, 0, &needed);
  // If the size query failed for another reason, `needed` is still 0; the buffer then holds the
  // bare structure and the second call reports the error.
  std::vector<unsigned char> buffer(needed ? needed : sizeof(QUERY_SERVICE_CONFIGW));
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
  if (!QueryServiceConfigW(service->get(), config, static_cast<DWORD>(buffer.size()), &needed)) return last_error();
  // The pointers lead into `buffer`, so the texts are converted to strings of their own before it
  // goes.
  return ServiceConfig{text_of(config->lpDisplayName), text_of(config->lpBinaryPathName),
                       text_of(config->lpServiceStartName), config->dwStartType == SERVICE_AUTO_START};
}

}  // namespace qlws
