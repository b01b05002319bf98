// Where the access log lives and which files are its own: the folder
// "访问日志" beside the program, one file "访问日志-YYYY-MM-DD.log" per day of
// UTC+8, and the removal of the days no longer kept. Only names of exactly
// that form with a real date are ever removed; nothing else in the folder
// is touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlws {

inline constexpr std::string_view kAccessLogFolderName = "访问日志";

// The folder of the access log in the program's directory.
std::filesystem::path access_log_folder(const std::filesystem::path& program_dir);

// The UTC+8 day of a Unix time: day 0 is 1970-01-01 of that zone. Times
// before 1970 count as day 0.
std::int64_t access_log_day(std::int64_t unix_seconds);

// "访问日志-2027-01-03.log" for the day of 2027-01-03.
std::string access_log_file_name(std::int64_t day);

// The day of a name of the form above with a valid date; nothing for any
// other name (another prefix, "2027-02-30", "2027-1-3", an extra suffix…).
std::optional<std::int64_t> access_log_file_day(std::string_view name);

// A file of `file_day` is kept on `today` while it is one of the last
// `days` days, today included; a later day (a clock set back) is kept too.
bool access_log_day_expired(std::int64_t file_day, std::int64_t today, int days);

// Removes from `folder` the access log files (files only: never a directory
// or a link of such a name) whose day has expired on `today`. Gives one line per
// file that could not be removed ("{name}：{system text}"); a folder that
// cannot be listed (not made yet, say) removes nothing and says nothing.
std::vector<std::string> remove_expired_access_logs(const std::filesystem::path& folder, std::int64_t today,
                                                    int days);

}  // namespace qlws
