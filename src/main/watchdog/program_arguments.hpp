// The window program's command line. The program itself takes no options:
// a start by a person, by the Run key or by a self-update has no arguments.
// Two forms are the program's own, for the crash keep-alive:
//
//   --watchdog --program H --release H [--delays MS,MS,…] [--limit N]
//              [--window MS] [--hang MS] [--check MS]
//       the watchdog of the program whose process handle (inherited) is H,
//       released by the event H; the timings default to KeepAliveTimings.
//   --restarted
//       the program, started again by its watchdog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/watchdog/restart_policy.hpp"

namespace qlws {

struct WatchdogArguments {
  std::uint64_t program = 0;  // handle values, as the watchdog inherited them
  std::uint64_t release = 0;
  KeepAliveTimings timings;

  bool operator==(const WatchdogArguments&) const = default;
};

struct ProgramArguments {
  enum class Kind { Program, Restarted, Watchdog, InvalidWatchdog };
  Kind kind = Kind::Program;
  WatchdogArguments watchdog;  // for Kind::Watchdog
};

inline constexpr const char* kWatchdogArgument = "--watchdog";
inline constexpr const char* kRestartedArgument = "--restarted";

// `args` without the program's name. Anything not of the two forms is an
// ordinary start (as before there were any); a watchdog line that does not
// read must never start a program, so it is InvalidWatchdog.
ProgramArguments parse_program_arguments(const std::vector<std::string>& args);

// The arguments that start a watchdog (without the program's name).
std::vector<std::string> watchdog_command(const WatchdogArguments& watchdog);

}  // namespace qlws
