// The periods the statistics count in, as whole numbers: the minute and the
// hour since the Unix epoch, and the day of UTC+8 (day 0 is 1970-01-01 in
// that zone). UTC+8 is a whole number of hours from UTC, so its minutes and
// hours begin at the same instants as UTC's; only its days are shifted.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/time/utc8.hpp"

namespace qlws {

// Times outside 1970..9999 are a broken clock: they are counted at the
// nearest end, so that no period number can overflow.
inline constexpr std::int64_t kLatestStatsTime = 253'402'300'799;  // 9999-12-31 23:59:59 UTC

inline std::int64_t clamped_stats_time(std::int64_t unix_seconds) {
  return std::clamp<std::int64_t>(unix_seconds, 0, kLatestStatsTime);
}

// For a time already clamped (not negative). Days are utc8_day's
// (common/time/utc8.hpp).
inline std::int64_t minute_of(std::int64_t unix_seconds) { return unix_seconds / 60; }
inline std::int64_t hour_of(std::int64_t unix_seconds) { return unix_seconds / 3600; }
inline std::int64_t hour_start(std::int64_t hour) { return hour * 3600; }

}  // namespace qlws
