// The real programs a test starts from outside: started without pipes (a
// program they start in turn would inherit them and hold them open), found
// again by the directory of their executable, waited for and ended.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/create_process.hpp"

namespace qlws::test {

using Process = std::unique_ptr<void, decltype(&CloseHandle)>;

// Starts `exe` in its directory with no pipes; null when it could not start.
HANDLE start_program(const std::filesystem::path& exe);

// The processes whose executable lies in `dir`, opened to wait for or end them.
std::vector<HANDLE> processes_in(const std::filesystem::path& dir);
std::size_t count_processes_in(const std::filesystem::path& dir);

// The exit status of a process that ended within `limit`.
std::optional<DWORD> exit_status(HANDLE process, std::chrono::milliseconds limit);

// Ends whatever of the test still runs from `dir`, again until nothing is
// left: a watchdog ended while it starts a program has no say afterwards.
void end_processes_in(const std::filesystem::path& dir);

struct EndProcessesIn {
  std::filesystem::path dir;
  ~EndProcessesIn() { end_processes_in(dir); }
};

}  // namespace qlws::test
