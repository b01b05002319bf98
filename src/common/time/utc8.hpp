// Times are carried as 100-ns ticks since 1601-01-01 UTC (the Windows file-time
// scale); what the operator sees is the wall clock of the fixed zone UTC+8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qlws {

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;
inline constexpr std::int64_t kUtc8OffsetSeconds = 8 * 3600;
inline constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilTime {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
};

// Calendar fields of UTC+8 for a tick count; times before 1970 count as 1970.
CivilTime to_utc8(std::uint64_t ticks);

// Ticks of a Unix time in seconds; saturates instead of overflowing.
std::uint64_t ticks_from_unix_seconds(std::uint64_t seconds);

std::uint64_t now_ticks();

// Seconds since 1970-01-01 UTC, 0 when the clock reads earlier.
std::uint64_t unix_now_seconds();

// Ticks of a file time as std::filesystem reports it (0 before 1601).
std::uint64_t ticks_from_file_time(std::filesystem::file_time_type time);

// Days of UTC+8 as whole numbers: day 0 is 1970-01-01 in that zone. The day
// a Unix time falls on (times before 1970 on day 0), the Unix time a day
// begins at, the day's date "YYYY-MM-DD", and the day of a calendar date
// (none for a date that does not exist, such as 2027-02-30).
std::int64_t utc8_day(std::int64_t unix_seconds);
// The hour of the UTC+8 clock (0..23) at a Unix time (8 before 1970).
unsigned utc8_clock_hour(std::int64_t unix_seconds);
inline std::int64_t utc8_day_start(std::int64_t day) { return day * kSecondsPerDay - kUtc8OffsetSeconds; }
std::string utc8_date_text(std::int64_t day);
std::optional<std::int64_t> utc8_day_of_date(std::int64_t year, unsigned month, unsigned day);

}  // namespace qlws
