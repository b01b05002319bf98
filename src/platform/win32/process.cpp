#include "platform/process.hpp"

#include <windows.h>

#include <csignal>
#include <vector>

#include "common/text/utf8.hpp"
#include "platform/os_error.hpp"

namespace qlws {

Result<std::filesystem::path> executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(os_error_text(static_cast<int>(GetLastError())));
    if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// Only a real console counts: _isatty() also says yes for NUL and other
// character devices, and a program started with stdin from NUL would then
// wait for answers nobody can type.
bool is_console(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool stdin_is_terminal() { return is_console(STD_INPUT_HANDLE); }
bool stdout_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

void set_terminal_echo(bool on) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return;
  if (on) mode |= ENABLE_ECHO_INPUT;
  else mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);
  SetConsoleMode(input, mode);
}

namespace {

std::atomic<bool> g_stop_requested{false};
HANDLE g_stop_handled = nullptr;  // set once the program's exit has run

// Windows ends the process as soon as the handler of a close or a shut-down
// returns (and after about five seconds in any case), so these wait for the
// program's exit: otherwise the visits counted since the last save are lost.
// A log-off is left to the default: only services receive it, for any user.
BOOL WINAPI on_console_event(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_stop_requested.store(true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_stop_requested.store(true);
      if (g_stop_handled != nullptr) WaitForSingleObject(g_stop_handled, 4500);
      return TRUE;
    default:
      return FALSE;
  }
}

class FileLock final : public InstanceLock {
 public:
  explicit FileLock(HANDLE handle) : handle_(handle) {}
  ~FileLock() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

std::atomic<bool>& install_stop_signals() {
  if (g_stop_handled == nullptr) g_stop_handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return g_stop_requested;
}

void stop_handled() {
  if (g_stop_handled != nullptr) SetEvent(g_stop_handled);
}

Result<std::unique_ptr<InstanceLock>> try_lock_instance(const std::filesystem::path& lock_file,
                                                        bool& held_elsewhere) {
  held_elsewhere = false;
  // No sharing: a second open fails with a sharing violation while we hold it.
  HANDLE handle = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      held_elsewhere = true;
      return std::unique_ptr<InstanceLock>();
    }
    return fail(os_error_text(static_cast<int>(error)));
  }
  return std::unique_ptr<InstanceLock>(new FileLock(handle));
}

}  // namespace qlws
