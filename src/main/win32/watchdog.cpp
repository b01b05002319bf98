#include "main/win32/watchdog.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "common/paths.hpp"
#include "main/watchdog/crash_dumps.hpp"
#include "main/watchdog/last_run.hpp"
#include "main/win32/main_window.hpp"
#include "platform/directory.hpp"
#include "platform/process.hpp"
#include "platform/win32/create_process.hpp"

namespace qlws::win {

namespace {

using Clock = std::chrono::steady_clock;

// The status the watchdog gives a program it ends for a hang.
constexpr UINT kHungExitCode = 1;
constexpr DWORD kEndWaitMs = 10000;

HANDLE as_handle(std::uint64_t value) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)); }

DWORD millis(std::chrono::milliseconds ms) {
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(ms.count(), 0, 0x7FFFFFFF));
}

bool is_set(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

struct WindowSearch {
  DWORD pid;
  HWND found;
};

// The program's main window, or null while it has none.
HWND main_window_of(DWORD pid) {
  WindowSearch search{pid, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<WindowSearch*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search.pid) return TRUE;
        wchar_t name[64] = {};
        if (GetClassNameW(window, name, 64) == 0 || std::wstring_view(name) != kMainWindowClass) return TRUE;
        search.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool answers(HWND window, std::chrono::milliseconds limit) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, millis(limit), &result) != 0;
}

enum class Outcome { Released, Ended, Hung };

std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  if (auto entries = list_directory(dir)) {
    for (const DirectoryEntry& entry : *entries) names.push_back(entry.name);
  }
  return names;
}

// The dump the program wrote while watched: named by its process id, and
// not one that an earlier process of the same id left (`earlier`).
std::optional<std::string> dump_of(const std::filesystem::path& program_dir, DWORD pid,
                                   const std::optional<std::string>& earlier) {
  auto dump = dump_of_process(file_names(program_dir / path_from_utf8(kCrashDumpDirName)), pid);
  if (dump == earlier) return std::nullopt;
  return dump;
}

// Waits until the program is released, ends, or hangs.
Outcome watch(HANDLE program, HANDLE release, const std::filesystem::path& program_dir,
              const std::optional<std::string>& earlier_dump, const KeepAliveTimings& timings) {
  const DWORD pid = GetProcessId(program);
  Clock::time_point answered = Clock::now();
  for (;;) {
    const HANDLE both[2] = {release, program};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, millis(timings.check_interval));
    if (woke == WAIT_OBJECT_0) return Outcome::Released;
    if (woke == WAIT_OBJECT_0 + 1) return is_set(release) ? Outcome::Released : Outcome::Ended;
    if (woke != WAIT_TIMEOUT) return Outcome::Released;  // handles that do not work: nothing to watch
    HWND window = main_window_of(pid);
    // No window yet (start-up) or no more (shutdown) is no hang.
    if (!window || answers(window, timings.check_interval)) {
      answered = Clock::now();
      continue;
    }
    if (Clock::now() - answered < timings.hang_limit) continue;
    if (is_set(release)) return Outcome::Released;
    // A crashed program writing its dump holds its other threads still: it
    // ends by itself once the dump is written.
    if (dump_of(program_dir, pid, earlier_dump) &&
        WaitForSingleObject(program, millis(kCrashDumpTimeLimit + std::chrono::seconds(10))) == WAIT_OBJECT_0) {
      return is_set(release) ? Outcome::Released : Outcome::Ended;
    }
    TerminateProcess(program, kHungExitCode);
    WaitForSingleObject(program, kEndWaitMs);
    return Outcome::Hung;
  }
}

// How the program's run ended, added to what the record already holds.
LastRun record_end(const std::filesystem::path& program_dir, HANDLE program, Outcome outcome,
                   const std::optional<std::string>& earlier_dump) {
  LastRun run = read_last_run(program_dir).value_or(LastRun{});
  DWORD code = 0;
  GetExitCodeProcess(program, &code);
  run.end = outcome == Outcome::Hung ? RunEnd::Hung : end_for_exit_code(code);
  run.exit_code = code;
  run.ended_at = wall_millis_now();
  run.dump.clear();
  if (run.end == RunEnd::Crashed) {
    run.dump = dump_of(program_dir, GetProcessId(program), earlier_dump).value_or("");
  }
  run.gave_up = false;
  run.reported = false;
  return run;
}

bool start_program(const std::filesystem::path& exe) {
  std::wstring line = L"\"" + exe.native() + L"\" --restarted";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!create_process(exe.c_str(), line, FALSE, 0, nullptr, exe.parent_path().c_str(), startup, process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

int run_watchdog(const WatchdogArguments& arguments) {
  HANDLE program = as_handle(arguments.program);
  HANDLE release = as_handle(arguments.release);
  const KeepAliveTimings& timings = arguments.timings;
  const auto exe = executable_path();
  if (!exe) return 1;
  const std::filesystem::path program_dir = exe->parent_path();
  const auto earlier_dump = dump_of(program_dir, GetProcessId(program), std::nullopt);
  const Outcome outcome = watch(program, release, program_dir, earlier_dump, timings);
  if (outcome == Outcome::Released) return 0;

  LastRun run = record_end(program_dir, program, outcome, earlier_dump);
  RestartDecision decision = decide_restart(run.restarts, wall_millis_now(), timings);
  run.restarts = decision.recent;
  run.gave_up = decision.give_up;
  (void)write_last_run(program_dir, run);
  if (decision.give_up) return 0;

  Sleep(millis(decision.delay));
  // The session is ending: nothing is started into it.
  if (GetSystemMetrics(SM_SHUTTINGDOWN)) return 0;
  // A start meanwhile (by a person, say) has read the record: the program runs.
  if (const auto now = read_last_run(program_dir); now && now->reported) return 0;
  run.restarts.push_back(wall_millis_now());
  (void)write_last_run(program_dir, run);
  return start_program(*exe) ? 0 : 1;
}

}  // namespace qlws::win
