// The record the watchdog leaves beside the program ("保活记录.json") when
// the window program ended without its own exit: how it ended, the restarts
// that count against the limit, whether the watchdog gave up. The next start
// of the program reads it and says in the log what happened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "main/watchdog/restart_policy.hpp"

namespace qlws {

inline constexpr const char* kLastRunFileName = "保活记录.json";

enum class RunEnd {
  Exited,   // the process ended with an ordinary status (a kill, an exit of its own)
  Crashed,  // the status is an exception code
  Hung,     // the main window stopped answering and the watchdog ended it
};

struct LastRun {
  RunEnd end = RunEnd::Exited;
  std::uint32_t exit_code = 0;
  WallMillis ended_at = 0;
  std::string dump;                  // the crash dump's file name in 崩溃转储, if it wrote one
  std::vector<WallMillis> restarts;  // the restarts that count against the limit
  bool gave_up = false;              // the watchdog did not start the program again
  bool reported = false;             // a start of the program has told the log

  bool operator==(const LastRun&) const = default;
};

// Crashed for an exception code (0x80000000 and up), Exited otherwise.
RunEnd end_for_exit_code(std::uint32_t code);

// "异常代码 0xC0000005" for an exception code, "退出代码 1" for any other.
std::string exit_code_text(std::uint32_t code);

// The warning line of the next start: how the last run ended, and whether
// this start is the watchdog's restart or the watchdog gave up.
std::string last_run_line(const LastRun& run, bool restarted_now);

std::string last_run_json(const LastRun& run);
// Nothing for a document that is not such a record.
std::optional<LastRun> parse_last_run(std::string_view json);

std::optional<LastRun> read_last_run(const std::filesystem::path& program_dir);
[[nodiscard]] Status write_last_run(const std::filesystem::path& program_dir, const LastRun& run);

// At the start of the program: the line for the log when the last run's end
// has not been told yet (the record is then marked told). A start that is
// not the watchdog's restart (by a person, at the logon) counts the restarts
// afresh.
std::optional<std::string> take_last_run_line(const std::filesystem::path& program_dir, bool restarted);

}  // namespace qlws
