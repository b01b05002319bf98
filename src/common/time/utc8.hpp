// Times are carried as 100-ns ticks since 1601-01-01 UTC (the Windows file-time
// scale); what the operator sees is the wall clock of the fixed zone UTC+8.
#pragma once

#include <cstdint>
#include <filesystem>

namespace qlws {

inline constexpr std::uint64_t kTicksPerSecond = 10'000'000;
inline constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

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

}  // namespace qlws
