// UTC+8 days and dates at the edges of the calendar: leap days by the 4, 100
// and 400 year rules, dates that do not exist, days before 1970, years past
// 9999, and the hour of the clock around UTC+8 midnight (16:00 UTC).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/time/utc8.hpp"

namespace qlws {
namespace {

TEST(Utc8Dates, DayNumbersOfCalendarDates) {
  struct Case {
    std::int64_t year;
    unsigned month, day;
    std::optional<std::int64_t> number;
  } cases[] = {
      {1970, 1, 1, 0},
      {1969, 12, 31, -1},
      {2023, 12, 31, 19722},
      {2024, 2, 29, 19782},
      {2024, 3, 1, 19783},
      {2000, 2, 29, 11016},   // divisible by 400: a leap year
      {1600, 2, 29, -135081},
      {2100, 2, 28, 47540},
      {2100, 3, 1, 47541},
      {9999, 12, 31, 2932896},
      {1, 1, 1, -719162},
      {40000, 2, 29, 13890231},  // 38,000 years (95 cycles of 400) after 2000-02-29
      {2023, 2, 29, std::nullopt},
      {2100, 2, 29, std::nullopt},  // divisible by 100 only: not a leap year
      {40100, 2, 29, std::nullopt},
      {2024, 4, 31, std::nullopt},
      {2024, 2, 30, std::nullopt},
      {2024, 0, 1, std::nullopt},
      {2024, 13, 1, std::nullopt},
      {2024, 1, 0, std::nullopt},
      {2024, 1, 32, std::nullopt},
      {2024, 257, 1, std::nullopt},  // not month 1 by a byte's wrap
      {2024, 1, 257, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utc8_day_of_date(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Utc8Dates, DateTextOfDays) {
  struct Case {
    std::int64_t day;
    std::string text;
  } cases[] = {
      {0, "1970-01-01"},           {-1, "1970-01-01"},  // before 1970 counts as 1970
      {19782, "2024-02-29"},       {19783, "2024-03-01"},
      {11016, "2000-02-29"},       {47541, "2100-03-01"},
      {2932896, "9999-12-31"},     {2932897, "10000-01-01"},
      {13890231, "40000-02-29"},
  };
  for (const Case& c : cases) EXPECT_EQ(utc8_date_text(c.day), c.text) << c.day;
}

// Every field of a CivilTime in one text, "Y-M-D h:m:s".
std::string fields_text(const CivilTime& t) {
  return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " " +
         std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

TEST(Utc8Dates, ClockFieldsPastTheYear9999) {
  // 9999-12-31 23:59:59 UTC, the statistics' latest time, is in the year 10000 of UTC+8.
  EXPECT_EQ(fields_text(to_utc8(ticks_from_unix_seconds(253402300799))), "10000-1-1 7:59:59");
  // The largest tick count is past the years std::chrono::year holds.
  EXPECT_EQ(fields_text(to_utc8(std::numeric_limits<std::uint64_t>::max())), "60056-5-28 13:36:10");
}

TEST(Utc8Dates, DayAndClockHourTurnAtSixteenUtc) {
  struct Case {
    std::int64_t unix_seconds;
    std::int64_t day;
  } cases[] = {
      {-5, 0}, {0, 0}, {57599, 0}, {57600, 1}, {1709222399, 19782}, {1709222400, 19783},
  };
  for (const Case& c : cases) EXPECT_EQ(utc8_day(c.unix_seconds), c.day) << c.unix_seconds;

  struct Hour {
    std::int64_t unix_seconds;
    unsigned hour;
  } hours[] = {
      {-5, 8}, {0, 8}, {57599, 23}, {57600, 0}, {1709222399, 23}, {253402300799, 7},
      {std::numeric_limits<std::int64_t>::max(), 23},  // 2^63 - 1 is 15:30:07 UTC of its day
  };
  for (const Hour& h : hours) EXPECT_EQ(utc8_clock_hour(h.unix_seconds), h.hour) << h.unix_seconds;
}

}  // namespace
}  // namespace qlws
