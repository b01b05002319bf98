// The access log's folder and file names, and which files the removal of
// expired days takes: only its own names with a real date, only files.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "platform/directory.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// Follows a time through the rules that decide a log file's fate. Seconds become a day number
// counted from 1970-01-01 in UTC+8, the number becomes a file name, and the name is read back into
// the same number or into nullopt. A file is removed when its name gives a day and that day lies
// past the kept range. Today is passed in as a day number, so no test here depends on the real
// clock, and those that touch the disk work in a TempDir of their own.
constexpr std::int64_t kJan3 = 20821;  // 2027-01-03

TEST(AccessLogFiles, DayIsTheUtc8Date) {
  EXPECT_EQ(access_log_day(1798952944), kJan3);  // 05:09 UTC
  // The day is (seconds + 28800) / 86400 rounded down: 1798732799 + 28800 is 1798761599, one
  // second short of 20819 * 86400, so it is still day 20818.
  EXPECT_EQ(access_log_day(1798732799), kJan3 - 3);  // 2026-12-31 15:59:59 UTC is 23:59:59 in UTC+8
  EXPECT_EQ(access_log_day(1798732800), kJan3 - 2);  // one second later: 2027-01-01 in UTC+8
  EXPECT_EQ(access_log_day(0), 0);
  // With the eight hours added, -5 becomes 28795, which is still inside day 0.
  EXPECT_EQ(access_log_day(-5), 0);
}

TEST(AccessLogFiles, NameOfADay) {
  EXPECT_EQ(access_log_file_name(kJan3), "访问日志-2027-01-03.log");
  EXPECT_EQ(access_log_file_name(kJan3 - 3), "访问日志-2026-12-31.log");
  EXPECT_EQ(access_log_file_name(19782), "访问日志-2024-02-29.log");
  EXPECT_EQ(access_log_file_name(0), "访问日志-1970-01-01.log");
  const auto program_dir = path_from_utf8("/opt/程序");
  const auto folder = access_log_folder(program_dir);
  EXPECT_EQ(path_to_utf8(folder.filename()), "访问日志");
  EXPECT_EQ(folder.parent_path(), program_dir);
}

// A name that gives a day here can get its file deleted once that day expires, so a near miss has
// to give nullopt and not a best guess.
TEST(AccessLogFiles, DayOfANameTakesOnlyTheExactFormWithARealDate) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> day;
  } cases[] = {
      {"访问日志-2027-01-03.log", kJan3},
      {"访问日志-2024-02-29.log", 19782},
      {"访问日志-2000-02-29.log", 11016},  // divisible by 400: a leap year
      {"访问日志-1970-01-01.log", 0},
      {"访问日志-2023-02-29.log", std::nullopt},
      {"访问日志-1900-02-29.log", std::nullopt},  // divisible by 100: not a leap year
      {"访问日志-2027-04-31.log", std::nullopt},
      {"访问日志-2027-13-01.log", std::nullopt},
      {"访问日志-2027-00-10.log", std::nullopt},
      {"访问日志-2027-01-00.log", std::nullopt},
      {"访问日志-2027-1-3.log", std::nullopt},
      {"访问日志-27-01-03.log", std::nullopt},
      {"访问日志-2027-01-03.log.bak", std::nullopt},
      {"访问日志-2027-01-03.LOG", std::nullopt},
      {"访问日志-2027-01-03.txt", std::nullopt},
      {"访问日志-2027-01-03-1.log", std::nullopt},
      {"访问日志-2027_01_03.log", std::nullopt},
      {"访问日志-2027-01-0x.log", std::nullopt},
      {"访问日志-+027-01-03.log", std::nullopt},
      {"访问日志2027-01-03.log", std::nullopt},
      {"访问-2027-01-03.log", std::nullopt},
      {"x访问日志-2027-01-03.log", std::nullopt},
      {"访问日志-.log", std::nullopt},
      {"访问日志-2027-01-03 .log", std::nullopt},
      {"服务日志.txt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(access_log_file_day(c.name), c.day) << c.name;
}

TEST(AccessLogFiles, NamesAndDaysGoBothWays) {
  // 200 * 366 days reach from 1970 into 2170, so the run passes 2000, a leap year, and 2100, which
  // is not one.
  for (std::int64_t day = 0; day < 200 * 366; day += 7) {
    EXPECT_EQ(access_log_file_day(access_log_file_name(day)), day) << day;
  }
}

// A file is expired once today - file_day reaches the number of days. With 30 days, a file 29 days
// old stays and one 30 days old goes; a file dated ahead gives a negative age and stays.
TEST(AccessLogFiles, KeptDaysCountToday) {
  struct Case {
    std::int64_t file_day;
    int days;
    bool expired;
  } cases[] = {
      {kJan3, 1, false},      {kJan3 - 1, 1, true},   {kJan3 - 29, 30, false}, {kJan3 - 30, 30, true},
      {kJan3 - 400, 30, true}, {kJan3 + 5, 30, false}, {kJan3 - 6, 7, false},  {kJan3 - 7, 7, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(access_log_day_expired(c.file_day, kJan3, c.days), c.expired) << c.file_day << " " << c.days;
  }
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  const auto entries = list_directory(dir);
  // This failure does not end the test: the function then returns an empty set, and the caller's
  // comparison fails as well.
  EXPECT_TRUE(entries) << entries.error();
  if (entries) {
    for (const auto& entry : *entries) names.insert(entry.name);
  }
  return names;
}

TEST(AccessLogFiles, RemovalTakesExpiredDaysAndNothingElse) {
  TempDir dir;
  const auto folder = dir / "访问日志";
  struct Entry {
    const char* name;
    bool directory;
    bool kept;
  } entries[] = {
      {"访问日志-2027-01-03.log", false, true},  // today
      {"访问日志-2026-12-05.log", false, true},  // the 30th day back from today
      {"访问日志-2026-12-04.log", false, false},
      {"访问日志-2025-06-01.log", false, false},
      {"访问日志-2027-02-01.log", false, true},  // ahead of the clock
      {"访问日志-2020-02-30.log", false, true},  // no such date
      {"访问日志-2020-01-01.log.gz", false, true},
      {"访问日志-2020-01-01.LOG", false, true},
      {"我的访问日志-2020-01-01.log", false, true},
      {"访问日志-2020-1-1.log", false, true},
      {"notes.txt", false, true},
      {"访问日志-2020-01-02.log", true, true},  // a directory of the name
  };
  for (const Entry& e : entries) {
    if (e.directory) {
      std::filesystem::create_directories(folder / path_from_utf8(e.name));
      // The file inside shows that the directory's contents are left alone too, not just its name.
      write_file(folder / path_from_utf8(e.name) / "inside.txt", "x");
    } else {
      write_file(folder / path_from_utf8(e.name), "line\n");
    }
  }

  // The result is not a list of what was removed: two files go here and it is still empty.
  EXPECT_TRUE(remove_expired_access_logs(folder, kJan3, 30).empty());

  std::set<std::string> expected;
  for (const Entry& e : entries) {
    if (e.kept) expected.insert(e.name);
  }
  // Comparing the whole set catches a file wrongly removed as well as an expired one left behind.
  EXPECT_EQ(names_in(folder), expected);
  EXPECT_TRUE(std::filesystem::exists(folder / path_from_utf8("访问日志-2020-01-02.log") / "inside.txt"));
}

TEST(AccessLogFiles, RemovalInAMissingFolderDoesNothing) {
  TempDir dir;
  // A folder that was never made is a normal state: it gives an empty result and must not be
  // created by the removal.
  EXPECT_TRUE(remove_expired_access_logs(dir / "访问日志", kJan3, 30).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "访问日志"));
}

}  // namespace
}  // namespace qlws
