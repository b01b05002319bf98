// When the watchdog starts the window program again after it ended without
// its own exit: after a delay that grows with the restarts of the last few
// minutes, and not at all once too many of them came in that time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qlws {

struct KeepAliveTimings {
  // The delay before the first, the second, … restart within limit_window;
  // the last one stands for every later restart.
  std::vector<std::chrono::milliseconds> restart_delays{std::chrono::seconds(5), std::chrono::seconds(30),
                                                      std::chrono::minutes(2)};
  // At most this many restarts within limit_window; the next end is left be.
  std::size_t restart_limit = 5;
  std::chrono::milliseconds limit_window = std::chrono::minutes(10);
  // The main window unanswered for this long counts as a hang.
  std::chrono::milliseconds hang_limit = std::chrono::seconds(60);
  // How often the watchdog asks the main window (and the longest it waits
  // for one answer).
  std::chrono::milliseconds check_interval = std::chrono::seconds(5);

  bool operator==(const KeepAliveTimings&) const = default;
};

// Times are milliseconds since 1970-01-01 UTC: the record of the restarts
// outlives the watchdog that made them.
using WallMillis = std::int64_t;

WallMillis wall_millis_now();

struct RestartDecision {
  bool give_up = false;
  std::chrono::milliseconds delay{0};
  // The restarts that still count (within limit_window before now).
  std::vector<WallMillis> recent;
};

// `earlier`: the restarts made so far. Those older than limit_window, and
// those dated after `now` (the clock was set back), no longer count.
RestartDecision decide_restart(std::span<const WallMillis> earlier, WallMillis now,
                               const KeepAliveTimings& timings);

}  // namespace qlws
