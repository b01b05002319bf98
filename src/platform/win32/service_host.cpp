#include "platform/win32/service_host.hpp"

#include <windows.h>

#include <mutex>

#include "platform/os_error.hpp"

namespace qlws {

namespace {

// How long the manager should wait for the next report while starting and
// stopping (a start may ask the public address services first).
constexpr DWORD kStartWaitHint = 30'000;
constexpr DWORD kStopWaitHint = 15'000;

class Reporter final : public ServiceStatusReport {
 public:
  explicit Reporter(SERVICE_STATUS_HANDLE handle) : handle_(handle) {
    status_.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  }

  // A stop may come while it starts: it is accepted from the first report.
  void begin() { set(SERVICE_START_PENDING, kAccepted, kStartWaitHint); }
  void running() override { set(SERVICE_RUNNING, kAccepted, 0); }
  void starting() override {
    std::lock_guard lock(mutex_);
    if (status_.dwCurrentState == SERVICE_START_PENDING) report(SERVICE_START_PENDING, kAccepted, kStartWaitHint);
  }
  void stopping() override { set(SERVICE_STOP_PENDING, 0, kStopWaitHint); }
  void stopped(int code) {
    std::lock_guard lock(mutex_);
    status_.dwWin32ExitCode = code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status_.dwServiceSpecificExitCode = static_cast<DWORD>(code);
    report(SERVICE_STOPPED, 0, 0);
  }

 private:
  static constexpr DWORD kAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;

  void set(DWORD state, DWORD accepted, DWORD wait_hint) {
    std::lock_guard lock(mutex_);
    // Once a stop was asked for, only the stop goes on.
    if (status_.dwCurrentState == SERVICE_STOP_PENDING && state != SERVICE_STOP_PENDING) return;
    report(state, accepted, wait_hint);
  }
  // With the mutex held. A pending state counts its checkpoint up.
  void report(DWORD state, DWORD accepted, DWORD wait_hint) {
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    status_.dwCheckPoint = !pending ? 0 : status_.dwCurrentState == state ? status_.dwCheckPoint + 1 : 1;
    status_.dwCurrentState = state;
    status_.dwControlsAccepted = accepted;
    status_.dwWaitHint = wait_hint;
    SetServiceStatus(handle_, &status_);
  }

  SERVICE_STATUS_HANDLE handle_;
  std::mutex mutex_;
  SERVICE_STATUS status_{};
};

struct Run {
  const std::function<int(ServiceStatusReport&)>* body = nullptr;
  std::function<void()> on_stop;
  std::mutex mutex;  // guards `reporter` against the manager's thread
  Reporter* reporter = nullptr;
  int status = 0;
};

Run* g_run = nullptr;

DWORD WINAPI on_control(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN: {
      std::lock_guard lock(g_run->mutex);
      if (g_run->reporter) g_run->reporter->stopping();
      if (g_run->on_stop) g_run->on_stop();
      return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI service_main(DWORD argc, LPWSTR* argv) {
  // An own-process service: the name is not checked, but it is the service's.
  SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(argc > 0 ? argv[0] : L"", on_control, nullptr);
  if (!handle) {
    g_run->status = -1;
    return;
  }
  Reporter reporter(handle);
  {
    std::lock_guard lock(g_run->mutex);
    g_run->reporter = &reporter;
  }
  reporter.begin();
  g_run->status = (*g_run->body)(reporter);
  {
    std::lock_guard lock(g_run->mutex);
    g_run->reporter = nullptr;
  }
  // After this report the dispatcher returns and the process may end.
  reporter.stopped(g_run->status);
}

}  // namespace

Result<int> run_as_service(const std::function<int(ServiceStatusReport&)>& body, std::function<void()> on_stop) {
  Run run{&body, std::move(on_stop)};
  g_run = &run;
  wchar_t no_name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{no_name, service_main}, {nullptr, nullptr}};
  const BOOL dispatched = StartServiceCtrlDispatcherW(table);
  const DWORD error = GetLastError();
  g_run = nullptr;
  if (!dispatched) return fail(os_error_text(static_cast<int>(error)));
  return run.status;
}

}  // namespace qlws
