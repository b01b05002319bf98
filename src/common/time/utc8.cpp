#include "common/time/utc8.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace qlws {

namespace {

// std::chrono::year holds only -32767..32767, and the times here reach
// past it (the largest tick count is in the year 60056). The Gregorian
// calendar repeats every 400 years, which are 146,097 days: a date is worked
// out within one such cycle and moved by whole cycles.
constexpr std::int64_t kDaysPer400Years = 146097;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

struct Date {
  std::int64_t year;
  unsigned month, day;
};

// The proleptic Gregorian date `days` days after 1970-01-01.
Date date_of_day(std::int64_t days) {
  using namespace std::chrono;
  const std::int64_t cycles = floor_div(days, kDaysPer400Years);
  const year_month_day date{sys_days{std::chrono::days{days - cycles * kDaysPer400Years}}};
  return {static_cast<int>(date.year()) + cycles * 400, static_cast<unsigned>(date.month()),
          static_cast<unsigned>(date.day())};
}

std::uint64_t ticks_from_unix_ns(std::int64_t ns) {
  const std::int64_t ticks_since_1970 = ns / 100;
  if (ticks_since_1970 < -static_cast<std::int64_t>(kUnixEpochTicks)) return 0;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(kUnixEpochTicks) + ticks_since_1970);
}

}  // namespace

CivilTime to_utc8(std::uint64_t ticks) {
  const std::uint64_t since_1970 = ticks > kUnixEpochTicks ? ticks - kUnixEpochTicks : 0;
  const std::uint64_t seconds = since_1970 / kTicksPerSecond + kUtc8OffsetSeconds;
  const std::uint64_t day_seconds = seconds % kSecondsPerDay;
  const Date date = date_of_day(static_cast<std::int64_t>(seconds / kSecondsPerDay));
  CivilTime t{};
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<unsigned>(day_seconds / 3600);
  t.minute = static_cast<unsigned>(day_seconds % 3600 / 60);
  t.second = static_cast<unsigned>(day_seconds % 60);
  return t;
}

std::uint64_t ticks_from_unix_seconds(std::uint64_t seconds) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // The limit is tested by division, before the multiplication and addition that could wrap
  // around.
  if (seconds > (kMax - kUnixEpochTicks) / kTicksPerSecond) return kMax;
  return kUnixEpochTicks + seconds * kTicksPerSecond;
}

std::uint64_t now_ticks() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return ticks_from_unix_ns(ns.count());
}

std::uint64_t unix_now_seconds() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return s.count() > 0 ? static_cast<std::uint64_t>(s.count()) : 0;
}

std::int64_t utc8_day(std::int64_t unix_seconds) {
  return unix_seconds > 0 ? (unix_seconds + kUtc8OffsetSeconds) / kSecondsPerDay : 0;
}

unsigned utc8_clock_hour(std::int64_t unix_seconds) {
  const std::int64_t since_midnight_utc = unix_seconds > 0 ? unix_seconds % kSecondsPerDay : 0;
  return static_cast<unsigned>((since_midnight_utc + kUtc8OffsetSeconds) / 3600 % 24);
}

std::string utc8_date_text(std::int64_t day) {
  const Date date = date_of_day(std::max<std::int64_t>(day, 0));
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
  return text;
}

std::optional<std::int64_t> utc8_day_of_date(std::int64_t year, unsigned month, unsigned day) {
  using namespace std::chrono;
  // chrono's month and day keep one byte: 257 would pass for 1.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const std::int64_t cycles = floor_div(year, 400);
  const year_month_day date{std::chrono::year{static_cast<int>(year - cycles * 400)}, std::chrono::month{month},
                            std::chrono::day{day}};
  if (!date.ok()) return std::nullopt;
  return sys_days{date}.time_since_epoch().count() + cycles * kDaysPer400Years;
}

std::uint64_t ticks_from_file_time(std::filesystem::file_time_type time) {
  const auto sys = std::chrono::file_clock::to_sys(time);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
  return ticks_from_unix_ns(ns.count());
}

}  // namespace qlws
