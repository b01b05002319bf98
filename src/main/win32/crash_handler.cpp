#include "main/win32/crash_handler.hpp"

#include <windows.h>
#include <dbghelp.h>

#include <cwchar>
#include <exception>
#include <iterator>

#include "common/paths.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "platform/directory.hpp"

namespace qlws::win {

namespace {

constexpr DWORD kDumpTimeLimitMs = std::chrono::milliseconds(kCrashDumpTimeLimit).count();
constexpr std::size_t kPathChars = 32768;
constexpr unsigned long long kTicksPerHour = 36'000'000'000ull;

// Everything the handlers need is set at installation: nothing is allocated
// once the process has crashed (its heap may be what broke).
wchar_t g_dump_dir[kPathChars];
wchar_t g_dump_path[kPathChars + 64];
LONG g_crashed = 0;

struct DumpRequest {
  EXCEPTION_POINTERS* exception;
  DWORD thread_id;
};

// `value` as exactly `digits` decimal digits.
wchar_t* put_digits(wchar_t* out, unsigned long long value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

wchar_t* put_number(wchar_t* out, unsigned long long value) {
  int digits = 1;
  for (unsigned long long rest = value / 10; rest != 0; rest /= 10) ++digits;
  return put_digits(out, value, digits);
}

// "{dir}\YYYYMMDD-HHMMSS-PID.dmp": the time of the crash in UTC+8.
bool make_dump_path() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart += 8 * kTicksPerHour;
  const FILETIME shifted{ticks.LowPart, ticks.HighPart};
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&shifted, &t)) return false;
  const std::size_t dir_length = std::wcslen(g_dump_dir);
  if (dir_length == 0 || dir_length + 40 > std::size(g_dump_path)) return false;
  std::wmemcpy(g_dump_path, g_dump_dir, dir_length);
  wchar_t* out = g_dump_path + dir_length;
  *out++ = L'\\';
  out = put_digits(out, t.wYear, 4);
  out = put_digits(out, t.wMonth, 2);
  out = put_digits(out, t.wDay, 2);
  *out++ = L'-';
  out = put_digits(out, t.wHour, 2);
  out = put_digits(out, t.wMinute, 2);
  out = put_digits(out, t.wSecond, 2);
  *out++ = L'-';
  out = put_number(out, GetCurrentProcessId());
  std::wmemcpy(out, L".dmp", 5);
  return true;
}

DWORD WINAPI write_dump(void* parameter) {
  const auto& request = *static_cast<const DumpRequest*>(parameter);
  if (!make_dump_path()) return 1;
  CreateDirectoryW(g_dump_dir, nullptr);
  HANDLE file = CreateFileW(g_dump_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  MINIDUMP_EXCEPTION_INFORMATION exception{request.thread_id, request.exception, FALSE};
  const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                         &exception, nullptr, nullptr);
  CloseHandle(file);
  if (!written) DeleteFileW(g_dump_path);
  return written ? 0 : 1;
}

[[noreturn]] void dump_and_end(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (InterlockedExchange(&g_crashed, 1) != 0) {
    // Another thread crashed first: its dump is being written, and it ends the process.
    for (;;) Sleep(INFINITE);
  }
  DumpRequest request{exception, GetCurrentThreadId()};
  // On a thread of its own: the crashed thread may have no stack left. A
  // dump that takes too long (a lock the crash left held) is given up.
  if (HANDLE writer = CreateThread(nullptr, 0, write_dump, &request, 0, nullptr)) {
    WaitForSingleObject(writer, kDumpTimeLimitMs);
    CloseHandle(writer);
  }
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) { dump_and_end(exception); }

// The C++ runtime's end for an exception nobody caught (or one that left a
// noexcept function): the dump shows the stack from here.
[[noreturn]] void on_terminate() {
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kUncaughtCppException;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  dump_and_end(&pointers);
}

void remove_old_dumps(const std::filesystem::path& dir) {
  auto entries = list_directory(dir);
  if (!entries) return;
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.is_directory && !entry.is_link) names.push_back(entry.name);
  }
  std::error_code ignored;
  for (const std::string& name : dumps_to_remove(std::move(names), kCrashDumpsKept - 1)) {
    std::filesystem::remove(dir / path_from_utf8(name), ignored);
  }
}

}  // namespace

void install_crash_handler(const std::filesystem::path& dump_dir) {
  remove_old_dumps(dump_dir);
  const std::wstring& dir = dump_dir.native();
  if (dir.size() < kPathChars) std::wmemcpy(g_dump_dir, dir.c_str(), dir.size() + 1);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  std::set_terminate(on_terminate);
}

}  // namespace qlws::win
