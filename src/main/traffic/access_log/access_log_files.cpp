/*
 * Ties a day number to the name of its log file, in both directions, and deletes old files by it.
 * A file's age comes from the date in its name, not from its timestamps, so a changed name format
 * would leave files already there uncollected. Names that do not parse are left alone.
 */
#include "main/traffic/access_log/access_log_files.hpp"

#include <system_error>

#include "common/paths.hpp"
#include "common/time/utc8.hpp"
#include "platform/directory.hpp"
#include "platform/os_error.hpp"

namespace qlws {

namespace {

constexpr std::string_view kNamePrefix = "访问日志-";
constexpr std::string_view kNameSuffix = ".log";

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

}  // namespace

std::filesystem::path access_log_folder(const std::filesystem::path& program_dir) {
  return program_dir / path_from_utf8(kAccessLogFolderName);
}

std::int64_t access_log_day(std::int64_t unix_seconds) { return utc8_day(unix_seconds); }

std::string access_log_file_name(std::int64_t day) {
  return std::string(kNamePrefix) + utc8_date_text(day) + std::string(kNameSuffix);
}

std::optional<std::int64_t> access_log_file_day(std::string_view name) {
  // The prefix ends in '-', which the suffix does not contain, so the two cannot overlap and the
  // length below cannot wrap.
  if (!name.starts_with(kNamePrefix) || !name.ends_with(kNameSuffix)) return std::nullopt;
  std::string_view date = name.substr(kNamePrefix.size(), name.size() - kNamePrefix.size() - kNameSuffix.size());
  const auto year = take_digits(date, 4);
  if (!year || !take_char(date, '-')) return std::nullopt;
  const auto month = take_digits(date, 2);
  if (!month || !take_char(date, '-')) return std::nullopt;
  const auto day = take_digits(date, 2);
  // Anything left over refuses the name: "2024-01-021" leaves "1".
  if (!day || !date.empty()) return std::nullopt;
  return utc8_day_of_date(*year, *month, *day);
}

bool access_log_day_expired(std::int64_t file_day, std::int64_t today, int days) {
  // Today counts as one of the kept days: with today 100 and 7 days, 94 to 100 stay and 93 goes.
  return file_day <= today - days;
}

std::vector<std::string> remove_expired_access_logs(const std::filesystem::path& folder, std::int64_t today,
                                                    int days) {
  std::vector<std::string> failures;
  const auto entries = list_directory(folder);
  // A folder that cannot be listed gives an empty result, as if nothing had failed.
  if (!entries) return failures;
  for (const DirectoryEntry& entry : *entries) {
    if (entry.is_directory || entry.is_link) continue;
    const auto day = access_log_file_day(entry.name);
    if (!day || !access_log_day_expired(*day, today, days)) continue;
    std::error_code ec;
    // With the error code, a failure does not throw and the loop goes on to the next file. A file
    // already gone is no error.
    std::filesystem::remove(folder / entry.native_name, ec);
    if (ec) failures.push_back(entry.name + "：" + os_error_text(ec));
  }
  return failures;
}

}  // namespace qlws
