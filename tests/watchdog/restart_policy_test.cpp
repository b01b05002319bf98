// When the watchdog starts the program again: the delay that grows with the
// restarts of the last ten minutes, the limit of five, and which earlier
// restarts still count.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main/watchdog/restart_policy.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;

// Calls decide_restart with a fixed time in milliseconds in place of the clock, so the edges of
// the window can be hit exactly. Earlier restarts outside the window are dropped first; the number
// left then decides between giving up and a delay.
constexpr WallMillis kNow = 1'800'000'000'000;
constexpr WallMillis kMinute = 60'000;

TEST(RestartPolicy, DelaysGrowAndTheSixthEndWithinTenMinutesIsLeftBe) {
  struct Case {
    const char* what;
    // The end being decided is not in the list, so five entries make it the sixth.
    std::vector<WallMillis> earlier;
    bool give_up;
    std::chrono::milliseconds delay;
    std::size_t recent;
  } cases[] = {
      {"first end", {}, false, 5s, 0},
      {"one restart a minute ago", {kNow - kMinute}, false, 30s, 1},
      {"two restarts", {kNow - 2 * kMinute, kNow - kMinute}, false, 2min, 2},
      {"four restarts", {kNow - 9 * kMinute, kNow - 6 * kMinute, kNow - 3 * kMinute, kNow - kMinute}, false, 2min,
       4},
      {"five restarts: the limit",
       {kNow - 9 * kMinute, kNow - 7 * kMinute, kNow - 5 * kMinute, kNow - 3 * kMinute, kNow - kMinute},
       true, 0s, 5},
      {"the oldest of five just older than ten minutes",
       {kNow - 10 * kMinute - 1, kNow - 7 * kMinute, kNow - 5 * kMinute, kNow - 3 * kMinute, kNow - kMinute},
       false, 2min, 4},
      {"exactly ten minutes ago no longer counts", {kNow - 10 * kMinute}, false, 5s, 0},
      {"a restart long ago, after a quiet day", {kNow - 24 * 60 * kMinute}, false, 5s, 0},
      {"dated after now (the clock was set back)", {kNow + kMinute, kNow - kMinute}, false, 30s, 1},
      {"in any order", {kNow - kMinute, kNow - 3 * kMinute}, false, 2min, 2},
  };
  for (const Case& c : cases) {
    // With the oldest of five at kNow - 600'001, four are left and the delay is 2min; all five
    // inside would give up. The restart dated after now is dropped too: counting it would make two
    // and turn 30s into 2min.
    const RestartDecision decision = decide_restart(c.earlier, kNow, KeepAliveTimings{});
    EXPECT_EQ(decision.give_up, c.give_up) << c.what;
    // When giving up, the delay is not compared; the 0s in that row only fills the field.
    if (!c.give_up) {
      EXPECT_EQ(decision.delay, c.delay) << c.what;
    }
    EXPECT_EQ(decision.recent.size(), c.recent) << c.what;
    // The "in any order" case passes the newer time first, so the order must come from
    // decide_restart.
    EXPECT_TRUE(std::ranges::is_sorted(decision.recent)) << c.what;
  }
}

TEST(RestartPolicy, TheLastDelayStandsForEveryLaterRestart) {
  KeepAliveTimings timings;
  timings.restart_delays = {1s};
  timings.restart_limit = 3;
  // Two recent restarts but a list of one delay: the last entry is used instead of reading past
  // the end.
  EXPECT_EQ(decide_restart(std::vector<WallMillis>{kNow - 2, kNow - 1}, kNow, timings).delay, 1s);
  EXPECT_TRUE(decide_restart(std::vector<WallMillis>{kNow - 3, kNow - 2, kNow - 1}, kNow, timings).give_up);
  timings.restart_limit = 0;  // no restart at all
  // Giving up starts when the count reaches the limit, so with 0 even an empty list is enough.
  EXPECT_TRUE(decide_restart({}, kNow, timings).give_up);
}

}  // namespace
}  // namespace qlws
