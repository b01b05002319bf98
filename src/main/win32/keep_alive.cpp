#include "main/win32/keep_alive.hpp"

#include <array>

#include "main/app/startup.hpp"
#include "main/watchdog/last_run.hpp"
#include "main/watchdog/program_arguments.hpp"
#include "main/win32/wide.hpp"
#include "platform/autostart.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/win32/create_process.hpp"

namespace qlws::win {

namespace {

constexpr DWORD kWatchdogEndWaitMs = 2000;

std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

std::uint64_t handle_value(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The command line of `exe` with `args`; none of them holds a quote or a blank.
std::wstring command_line(const std::filesystem::path& exe, const std::vector<std::string>& args) {
  std::wstring line = L"\"" + exe.native() + L"\"";
  for (const std::string& arg : args) line += L" " + wide(arg);
  return line;
}

// Starts the watchdog with exactly `inherited` inherited, no console and no
// standard handles: nothing else of this process (a pipe its starter gave
// it, say) is kept open by the watchdog.
Result<HANDLE> start_watchdog(const std::filesystem::path& exe, const std::vector<std::string>& args,
                              std::array<HANDLE, 2> inherited) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<std::byte> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return fail(last_error_text());
  Result<HANDLE> result = fail(std::string());
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 sizeof(HANDLE) * inherited.size(), nullptr, nullptr)) {
    result = fail(last_error_text());
  } else {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = attributes;
    std::wstring line = command_line(exe, args);
    PROCESS_INFORMATION process{};
    if (create_process(exe.c_str(), line, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr, exe.parent_path().c_str(),
                       startup.StartupInfo, process)) {
      CloseHandle(process.hThread);
      result = process.hProcess;
    } else {
      result = fail(last_error_text());
    }
  }
  DeleteProcThreadAttributeList(attributes);
  return result;
}

}  // namespace

KeepAlive::KeepAlive(KeepAliveTimings timings, bool restarted) : timings_(std::move(timings)) {
  if (auto dir = find_program_dir()) {
    if (auto line = take_last_run_line(*dir, restarted)) start_warnings_.push_back(std::move(*line));
  }
  if (autostart_enabled()) {
    if (auto started = follow(true); !started) start_warnings_.push_back("闪退保活未能启动：" + started.error());
  }
}

KeepAlive::~KeepAlive() {
  if (release_event_) CloseHandle(release_event_);
  if (watchdog_) CloseHandle(watchdog_);
}

Status KeepAlive::follow(bool on) {
  if (!on) {
    release();
    return {};
  }
  // A watchdog that ended by itself (ended by someone, say) is replaced.
  if (watchdog_ && WaitForSingleObject(watchdog_, 0) == WAIT_TIMEOUT) return {};
  release();
  auto exe = executable_path();
  if (!exe) return fail(exe.error());
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  if (!event) return fail(last_error_text());
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, TRUE, 0)) {
    const std::string error = last_error_text();
    CloseHandle(event);
    return fail(error);
  }
  const WatchdogArguments arguments{handle_value(self), handle_value(event), timings_};
  auto watchdog = start_watchdog(*exe, watchdog_command(arguments), {self, event});
  CloseHandle(self);  // the watchdog has its own
  if (!watchdog) {
    CloseHandle(event);
    return fail(watchdog.error());
  }
  release_event_ = event;
  watchdog_ = *watchdog;
  return {};
}

void KeepAlive::release() {
  if (release_event_) {
    SetEvent(release_event_);
    CloseHandle(release_event_);
    release_event_ = nullptr;
  }
  if (watchdog_) {
    // It ends at once. Waiting for it lets a self-update's new program remove
    // the old executable (the watchdog runs from it) at its start.
    WaitForSingleObject(watchdog_, kWatchdogEndWaitMs);
    CloseHandle(watchdog_);
    watchdog_ = nullptr;
  }
}

void KeepAlive::add_to(AppOptions& options) {
  options.keep_alive = KeepAlivePort{[this](bool on) { return follow(on); }, [this] { release(); }};
  options.startup_warnings.insert(options.startup_warnings.end(), start_warnings_.begin(), start_warnings_.end());
}

}  // namespace qlws::win
