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

BOOL WINAPI on_console_event(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
    g_stop_requested.store(true);
    return TRUE;
  }
  return FALSE;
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
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return g_stop_requested;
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
