/*
 * Starts programs, and finds, counts and ends processes by the directory of their executable.
 * processes_in does the search on a snapshot of the system's processes; count_processes_in and
 * end_processes_in build on it and close the handles it returns. Handles from start_program and
 * processes_in belong to the caller.
 */
#include "support/win32/program_processes.hpp"

#include <tlhelp32.h>

#include <cwctype>
#include <string>

namespace qlws::test {

namespace {

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

}  // namespace

HANDLE start_program(const std::filesystem::path& exe) {
  std::wstring command = L"\"" + exe.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!create_process(exe.c_str(), command, FALSE, 0, nullptr, exe.parent_path().c_str(), startup, process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

std::vector<HANDLE> processes_in(const std::filesystem::path& dir) {
  std::vector<HANDLE> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  // Both sides are normalised and lower-cased before the comparison. Only programs directly in
  // `dir` match, not those in subdirectories, and `dir` must be absolute without a trailing
  // separator, as parent_path gives it.
  const std::wstring wanted = lower(dir.lexically_normal().native());
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                 entry.th32ProcessID);
    // Processes this user may not open, or that ended since the snapshot, are passed over.
    if (process == nullptr) continue;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    // WAIT_TIMEOUT means still running: an ended process can stay listed while someone holds a
    // handle to it.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT && QueryFullProcessImageNameW(process, 0, image, &size) &&
        lower(std::filesystem::path(image).parent_path().lexically_normal().native()) == wanted) {
      found.push_back(process);
    } else {
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return found;
}

std::size_t count_processes_in(const std::filesystem::path& dir) {
  const std::vector<HANDLE> found = processes_in(dir);
  for (HANDLE process : found) CloseHandle(process);
  return found.size();
}

std::optional<DWORD> exit_status(HANDLE process, std::chrono::milliseconds limit) {
  if (WaitForSingleObject(process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  return status;
}

void end_processes_in(const std::filesystem::path& dir) {
  for (int round = 0; round < 20; ++round) {
    const std::vector<HANDLE> found = processes_in(dir);
    if (found.empty()) return;
    for (HANDLE process : found) {
      TerminateProcess(process, 137);
      // Termination is not immediate; without the wait the next round could find the same process
      // again.
      WaitForSingleObject(process, 10000);
      CloseHandle(process);
    }
    // A watchdog ended just after it started a program: that one is there now.
  }
}

}  // namespace qlws::test
