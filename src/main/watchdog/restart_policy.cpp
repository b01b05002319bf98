/*
 * Weighs a new end of the program against the restarts still inside the time window: their number
 * either reaches the limit or picks the next delay.
 */
#include "main/watchdog/restart_policy.hpp"

#include <algorithm>

namespace qlws {

WallMillis wall_millis_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RestartDecision decide_restart(std::span<const WallMillis> earlier, WallMillis now,
                               const KeepAliveTimings& timings) {
  RestartDecision decision;
  const WallMillis window = timings.limit_window.count();
  for (const WallMillis at : earlier) {
    if (at <= now && now - at < window) decision.recent.push_back(at);
  }
  std::ranges::sort(decision.recent);
  if (decision.recent.size() >= timings.restart_limit || timings.restart_delays.empty()) {
    decision.give_up = true;
    return decision;
  }
  // With delays of 5 s, 30 s and 2 min, 3 recent restarts give min(3, 2), so 2 min. The list is
  // not empty here, so size() - 1 can't wrap.
  const std::size_t step = std::min(decision.recent.size(), timings.restart_delays.size() - 1);
  decision.delay = timings.restart_delays[step];
  return decision;
}

}  // namespace qlws
