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

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

std::string current_user_name() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "?";
  std::string name = "?";
  alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    wchar_t user[256], domain[256];
    DWORD user_size = 256, domain_size = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, user, &user_size, domain, &domain_size, &use)) {
      name = wide_to_utf8(domain_size > 0 ? std::wstring(domain) + L"\\" + user : std::wstring(user));
    }
  }
  CloseHandle(token);
  return name;
}

namespace {

// The byte the lock covers: far past the record, so that the record stays
// readable while the lock is held.
constexpr DWORD kLockedOffsetHigh = 1;

bool lock_byte(HANDLE file) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedOffsetHigh;
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

// What the file holds from its start; its holder may not have written it yet.
std::string read_record(HANDLE file) {
  std::string record;
  char buffer[1024];
  OVERLAPPED at{};
  DWORD got = 0;
  while (record.size() < 4096) {
    at.Offset = static_cast<DWORD>(record.size());
    if (!ReadFile(file, buffer, sizeof buffer, &got, &at) || got == 0) break;
    record.append(buffer, got);
  }
  return record;
}

void write_record(HANDLE file, std::string_view record) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  if (!SetEndOfFile(file)) return;
  DWORD written = 0;
  WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

HANDLE open_lock_file(const std::filesystem::path& lock_file, DWORD access) {
  // Shared: a second copy opens it too, fails to take the lock and reads who
  // holds it. No security attributes: the handle is not inherited.
  return CreateFileW(lock_file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Result<InstanceLockAttempt> try_lock_instance(const std::filesystem::path& lock_file, std::string_view record) {
  InstanceLockAttempt attempt;
  bool writable = true;
  HANDLE file = open_lock_file(lock_file, GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // A file made by the service's account that this user may only read:
    // reading is enough to take the lock.
    writable = false;
    file = open_lock_file(lock_file, GENERIC_READ);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A build that opened the file without sharing holds it.
    if (error == ERROR_SHARING_VIOLATION) {
      attempt.held_elsewhere = true;
      return attempt;
    }
    return fail(os_error_text(static_cast<int>(error)));
  }
  if (!lock_byte(file)) {
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION) {
      CloseHandle(file);
      return fail(os_error_text(static_cast<int>(error)));
    }
    attempt.held_elsewhere = true;
    attempt.holder_record = read_record(file);
    CloseHandle(file);
    return attempt;
  }
  // The record is only information: a failed write leaves the lock held.
  if (writable) write_record(file, record);
  attempt.lock = std::make_unique<FileLock>(file);
  return attempt;
}

}  // namespace qlws
