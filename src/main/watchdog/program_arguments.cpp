/*
 * Translates between the command line and the watchdog's settings, in both directions. Parsing
 * first tells the kind of start from the leading argument, then feeds name and value pairs one by
 * one into the settings, stopping at the first bad one. The builder writes the same names in the
 * same units, so a change to an option has to be made on both sides.
 */
#include "main/watchdog/program_arguments.hpp"

#include <charconv>
#include <string_view>

namespace qlws {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: from_chars takes no sign for an unsigned type, stops early at
  // "12x" and reports overflow through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::chrono::milliseconds> millis(std::string_view text) {
  const auto value = number(text);
  // The cap is one day, 86400000 ms, itself still accepted.
  if (!value || *value > 24ull * 3600 * 1000) return std::nullopt;
  return std::chrono::milliseconds(*value);
}

std::optional<std::vector<std::chrono::milliseconds>> millis_list(std::string_view text) {
  std::vector<std::chrono::milliseconds> list;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Without a comma, npos makes substr take all that is left. An empty piece is no number, so
    // "5000," and "5000,,30000" are both refused.
    const auto value = millis(text.substr(0, comma));
    if (!value) return std::nullopt;
    list.push_back(*value);
    if (comma == std::string_view::npos) return list;
    text.remove_prefix(comma + 1);
  }
}

// One "--name value" pair into `out`; false for an unknown name or a bad value.
bool read_pair(std::string_view name, std::string_view value, WatchdogArguments& out, bool& program,
               bool& release) {
  KeepAliveTimings& t = out.timings;
  if (name == "--program") {
    const auto handle = number(value);
    // Zero is the unset value of a handle here, so it can't be passed as one.
    if (!handle || *handle == 0) return false;
    out.program = *handle;
    program = true;
  } else if (name == "--release") {
    const auto handle = number(value);
    if (!handle || *handle == 0) return false;
    out.release = *handle;
    release = true;
  } else if (name == "--delays") {
    auto list = millis_list(value);
    if (!list) return false;
    t.restart_delays = std::move(*list);
  } else if (name == "--limit") {
    const auto limit = number(value);
    if (!limit || *limit > 1000) return false;
    t.restart_limit = static_cast<std::size_t>(*limit);
  } else if (name == "--window" || name == "--hang" || name == "--check") {
    const auto ms = millis(value);
    if (!ms) return false;
    if (name == "--window") t.limit_window = *ms;
    if (name == "--hang") t.hang_limit = *ms;
    if (name == "--check") {
      // A zero interval is refused for the check alone; --window and --hang accept 0.
      if (ms->count() == 0) return false;
      t.check_interval = *ms;
    }
  } else {
    return false;
  }
  return true;
}

std::string join_millis(const std::vector<std::chrono::milliseconds>& list) {
  std::string text;
  for (const auto& ms : list) {
    if (!text.empty()) text += ',';
    text += std::to_string(ms.count());
  }
  return text;
}

}  // namespace

ProgramArguments parse_program_arguments(const std::vector<std::string>& args) {
  ProgramArguments parsed;
  if (args.empty()) return parsed;
  if (args.size() == 1 && args[0] == kRestartedArgument) {
    parsed.kind = ProgramArguments::Kind::Restarted;
    return parsed;
  }
  if (args[0] != kWatchdogArgument) return parsed;
  // Set before anything is read, so each early return below reports a bad watchdog line and not an
  // ordinary start.
  parsed.kind = ProgramArguments::Kind::InvalidWatchdog;
  // The flag plus whole pairs makes an odd count, for example 5 with just the two handles. This
  // also keeps args[i + 1] in range.
  if (args.size() % 2 != 1) return parsed;
  bool program = false, release = false;
  // Pairs may come in any order, and a repeated name overwrites the earlier value.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (!read_pair(args[i], args[i + 1], parsed.watchdog, program, release)) return parsed;
  }
  if (program && release) parsed.kind = ProgramArguments::Kind::Watchdog;
  return parsed;
}

// For the result to read back, the values must keep to read_pair's limits: nonzero handles, at
// least one delay, a limit up to 1000 and a nonzero check interval.
std::vector<std::string> watchdog_command(const WatchdogArguments& watchdog) {
  const KeepAliveTimings& t = watchdog.timings;
  return {kWatchdogArgument,
          "--program",
          std::to_string(watchdog.program),
          "--release",
          std::to_string(watchdog.release),
          "--delays",
          join_millis(t.restart_delays),
          "--limit",
          std::to_string(t.restart_limit),
          "--window",
          std::to_string(t.limit_window.count()),
          "--hang",
          std::to_string(t.hang_limit.count()),
          "--check",
          std::to_string(t.check_interval.count())};
}

}  // namespace qlws
