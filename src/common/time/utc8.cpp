#include "common/time/utc8.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace qlws {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's
// civil_from_days).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

// The inverse (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

unsigned days_in_month(std::int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

std::uint64_t ticks_from_unix_ns(std::int64_t ns) {
  const std::int64_t ticks_since_1970 = ns / 100;
  if (ticks_since_1970 < -static_cast<std::int64_t>(kUnixEpochTicks)) return 0;
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(kUnixEpochTicks) + ticks_since_1970);
}

}  // namespace

CivilTime to_utc8(std::uint64_t ticks) {
  const std::uint64_t since_1970 = ticks > kUnixEpochTicks ? ticks - kUnixEpochTicks : 0;
  const std::uint64_t seconds = since_1970 / kTicksPerSecond + 8 * 3600;
  const std::uint64_t day_seconds = seconds % 86400;
  CivilTime t{};
  civil_from_days(static_cast<std::int64_t>(seconds / 86400), t.year, t.month, t.day);
  t.hour = static_cast<unsigned>(day_seconds / 3600);
  t.minute = static_cast<unsigned>(day_seconds % 3600 / 60);
  t.second = static_cast<unsigned>(day_seconds % 60);
  return t;
}

std::uint64_t ticks_from_unix_seconds(std::uint64_t seconds) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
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

std::string utc8_date_text(std::int64_t day) {
  std::int64_t year = 0;
  unsigned month = 0, date = 0;
  civil_from_days(std::max<std::int64_t>(day, 0), year, month, date);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(year), month, date);
  return text;
}

std::optional<std::int64_t> utc8_day_of_date(std::int64_t year, unsigned month, unsigned day) {
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return days_from_civil(year, month, day);
}

std::uint64_t ticks_from_file_time(std::filesystem::file_time_type time) {
  const auto sys = std::chrono::file_clock::to_sys(time);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
  return ticks_from_unix_ns(ns.count());
}

}  // namespace qlws
