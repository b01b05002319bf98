#include "main/traffic/access_log/access_log_files.hpp"

#include <charconv>
#include <system_error>

#include "common/paths.hpp"
#include "common/time/utc8.hpp"
#include "platform/directory.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

constexpr std::string_view kNamePrefix = "访问日志-";
constexpr std::string_view kNameSuffix = ".log";
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kZoneSeconds = 8 * 3600;

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the inverse of the
// civil_from_days in utc8.cpp, after Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Exactly `count` ASCII digits at the front of `text`, taken off it.
std::optional<unsigned> take_digits(std::string_view& text, std::size_t count) {
  if (text.size() < count) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  text.remove_prefix(count);
  return value;
}

bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

void append_two_digits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::filesystem::path access_log_folder(const std::filesystem::path& program_dir) {
  return program_dir / path_from_utf8(kAccessLogFolderName);
}

std::int64_t access_log_day(std::int64_t unix_seconds) {
  return unix_seconds > 0 ? (unix_seconds + kZoneSeconds) / kSecondsPerDay : 0;
}

std::string access_log_file_name(std::int64_t day) {
  const std::uint64_t seconds = day > 0 ? static_cast<std::uint64_t>(day * kSecondsPerDay) : 0;
  const CivilTime t = to_utc8(ticks_from_unix_seconds(seconds));
  std::string name(kNamePrefix);
  char year[24];
  const auto end = std::to_chars(year, year + sizeof year, t.year).ptr;
  for (auto digits = end - year; digits < 4; ++digits) name += '0';
  name.append(year, end);
  name += '-';
  append_two_digits(name, t.month);
  name += '-';
  append_two_digits(name, t.day);
  name += kNameSuffix;
  return name;
}

std::optional<std::int64_t> access_log_file_day(std::string_view name) {
  if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) return std::nullopt;
  std::string_view date = name.substr(kNamePrefix.size(), name.size() - kNamePrefix.size() - kNameSuffix.size());
  const auto year = take_digits(date, 4);
  if (!year || !take_char(date, '-')) return std::nullopt;
  const auto month = take_digits(date, 2);
  if (!month || !take_char(date, '-')) return std::nullopt;
  const auto day = take_digits(date, 2);
  if (!day || !date.empty()) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return days_from_civil(*year, *month, *day);
}

bool access_log_day_expired(std::int64_t file_day, std::int64_t today, int days) {
  return file_day <= today - days;
}

std::vector<std::string> remove_expired_access_logs(const std::filesystem::path& folder, std::int64_t today,
                                                    int days) {
  std::vector<std::string> failures;
  const auto entries = list_directory(folder);
  if (!entries) return failures;
  for (const DirectoryEntry& entry : *entries) {
    if (entry.is_directory || entry.is_link) continue;
    const auto day = access_log_file_day(entry.name);
    if (!day || !access_log_day_expired(*day, today, days)) continue;
    std::error_code ec;
    std::filesystem::remove(folder / entry.native_name, ec);
    if (ec) failures.push_back(entry.name + "：" + os_error_text(ec));
  }
  return failures;
}

}  // namespace qlws
