// The statistics window's charts and figures as the core works them out: the
// round axis maximum and its ticks, which bars get a time label in UTC+8,
// the bars' rectangles, the short texts, and the figures of a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "main/traffic/stats/chart_layout.hpp"
#include "main/traffic/stats/report_figures.hpp"

namespace qlws {
namespace {

// The largest 64-bit count, 18,446,744,073,709,551,615, shows whether the rounding, scaling and
// text code wraps around at the top of its range.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
// In UTC this is 05:09:04 on the same date, so the hour differs between the two clocks but the day
// does not.
constexpr std::int64_t kAfternoon = 1798952944;  // 2027-01-03 13:09:04 in UTC+8
// This instant is 16:00 UTC on 01-02. It begins UTC+8 day 20821, so one second less falls in
// another UTC+8 day and another hour.
constexpr std::int64_t kMidnight = 1798905600;   // 2027-01-03 00:00:00 in UTC+8
constexpr std::int64_t kOneInTheNight = 1798909200;  // 2027-01-03 01:00 in UTC+8, still 01-02 in UTC
// Five days before this date is 02-26 because February has 29 days in 2028. With 28 days it would
// be 02-25.
constexpr std::int64_t kLeapMarch = 1835582400;  // 2028-03-02 12:00 in UTC+8

// The expected maximum is the smallest 1, 2 or 5 times a power of ten that is not below the
// largest value: 250 is past 200, so it gets 500, and 501 gets 1000. A value already on a step
// keeps it, as 10 does. Zero gives 1, so there is a nonzero axis to divide by.
TEST(StatsChartAxis, NiceMaximumIsOneTwoOrFiveTimesAPowerOfTen) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {0, 1},        {1, 1},          {2, 2},          {3, 5},
      {5, 5},        {6, 10},         {10, 10},        {11, 20},
      {99, 100},     {101, 200},      {250, 500},      {501, 1000},
      {12345, 20000}, {4'000'001, 5'000'000},
      {10'000'000'000'000'000'000u, 10'000'000'000'000'000'000u},
      // 2 × 10^19 is past 64 bits: the largest value itself is the axis.
      {10'000'000'000'000'000'001u, 10'000'000'000'000'000'001u},
      {kMax64, kMax64},
  };
  for (const auto& [largest, expected] : cases) {
    EXPECT_EQ(nice_axis_max(largest), expected) << largest;
  }
}

// Half of 5 is 2.5, which is no count of requests, so the middle tick is left out. The same holds
// for 1, whereas 2 and 10 have whole halves.
TEST(StatsChartAxis, TicksAreZeroHalfAndMaximumWhenHalfIsWhole) {
  EXPECT_EQ(axis_tick_values(1), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(axis_tick_values(2), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(axis_tick_values(5), (std::vector<std::uint64_t>{0, 5}));
  EXPECT_EQ(axis_tick_values(10), (std::vector<std::uint64_t>{0, 5, 10}));
  EXPECT_EQ(axis_tick_values(50'000), (std::vector<std::uint64_t>{0, 25'000, 50'000}));
}

// `what` names the failing row in the assertion message, and `expected` pairs a bar's index,
// counted from 0 at the oldest bar, with its text.
struct LabelCase {
  const char* what;
  std::int64_t made_at;
  std::vector<BarLabel> expected;
};

// There are 24 bars and bar 23 is the current hour, so bar i stands for hour (now + 1 + i) mod 24,
// and hours divisible by three get a label. At 13:09, bar 1 is 15 and bar 10 is 24, written as 0时.
// The labelled indexes therefore shift with the hour while the labelled hours stay the same.
TEST(StatsChartLabels, HoursOfTheUtc8ClockEveryThreeHoursEndingWithTheHourNow) {
  const std::vector<LabelCase> cases = {
      // 13:09: the last bar is 13时, the first 14时 of the day before.
      {"afternoon", kAfternoon,
       {{1, "15时"}, {4, "18时"}, {7, "21时"}, {10, "0时"},
        {13, "3时"}, {16, "6时"}, {19, "9时"}, {22, "12时"}}},
      {"midnight", kMidnight,
       {{2, "3时"}, {5, "6时"}, {8, "9时"}, {11, "12时"},
        {14, "15时"}, {17, "18时"}, {20, "21时"}, {23, "0时"}}},
      {"a second before midnight", kMidnight - 1,
       {{0, "0时"}, {3, "3时"}, {6, "6时"}, {9, "9时"},
        {12, "12时"}, {15, "15时"}, {18, "18时"}, {21, "21时"}}},
      // 17:00 UTC is 01:00 in UTC+8: a clock in UTC would end on 17时.
      {"one in the night", kOneInTheNight,
       {{1, "3时"}, {4, "6时"}, {7, "9时"}, {10, "12时"},
        {13, "15时"}, {16, "18时"}, {19, "21时"}, {22, "0时"}}},
  };
  for (const LabelCase& c : cases) {
    EXPECT_EQ(hour_labels(c.made_at), c.expected) << c.what;
  }
}

// Counting starts at today's bar and goes back, so the last bar keeps its label whatever the
// number of days. With 30 bars and a step of 5 the indexes are 29, 24, 19, 14, 9 and 4, and bar 4
// lies 25 days before 01-03, on 12-09.
TEST(StatsChartLabels, DaysEveryFifthBackFromTodayAcrossMonthsAndYears) {
  const std::vector<LabelCase> cases = {
      {"across the new year", kAfternoon,
       {{4, "12-09"}, {9, "12-14"}, {14, "12-19"}, {19, "12-24"}, {24, "12-29"}, {29, "01-03"}}},
      // Still 01-02 in UTC: today must be the UTC+8 day.
      {"UTC+8's day", kOneInTheNight,
       {{4, "12-09"}, {9, "12-14"}, {14, "12-19"}, {19, "12-24"}, {24, "12-29"}, {29, "01-03"}}},
      {"a leap February", kLeapMarch,
       {{4, "02-06"}, {9, "02-11"}, {14, "02-16"}, {19, "02-21"}, {24, "02-26"}, {29, "03-02"}}},
  };
  for (const LabelCase& c : cases) {
    auto labels = day_labels(c.made_at, 30, 5);
    EXPECT_EQ(labels, c.expected) << c.what;
  }
  // Without bars there is no today to label, so the result is empty.
  EXPECT_EQ(day_labels(kAfternoon, 0, 5), std::vector<BarLabel>{});
  // A step of 0 can neither be divided by nor walked back with. It labels today's bar alone, index
  // 2 of three.
  EXPECT_EQ(day_labels(kAfternoon, 3, 0), (std::vector<BarLabel>{{2, "01-03"}}));
}

// A plot 480 wide and 120 high: 24 bars get 20 pixels each.
constexpr ChartRect kPlot{64, 100, 544, 220};

// The peak of 37 puts the axis at 50. The other values cover an ordinary bar, an empty one and one
// so low that rounding matters.
std::vector<std::uint64_t> hours_with_peak() {
  std::vector<std::uint64_t> values(24, 5);
  values[9] = 37;  // the peak
  values[3] = 0;   // a quiet hour
  values[20] = 1;
  return values;
}

// Besides shortening the checks, this serves as the projection by which max_element compares bars.
int bar_height(const ChartBar& bar) { return bar.rect.height(); }

// A bar's height is value / axis maximum × plot height, rounded to the nearest pixel: 37 × 120 /
// 50 = 88.8 becomes 89. Scaling against the peak itself would give bar 9 the full 120 pixels and
// no longer match the ticks.
TEST(StatsChartBars, HeightsFollowTheValuesAgainstTheRoundMaximum) {
  const auto values = hours_with_peak();
  const ChartLayout layout = layout_bar_chart(values, kPlot, hour_labels(kAfternoon));
  ASSERT_EQ(layout.bars.size(), 24u);
  EXPECT_EQ(layout.axis_max, 50u);
  EXPECT_EQ(bar_height(layout.bars[9]), 89);  // 37 / 50 of 120, rounded
  EXPECT_EQ(bar_height(layout.bars[0]), 12);  // 5 / 50
  EXPECT_EQ(bar_height(layout.bars[20]), 2);  // 1 / 50 is 2.4
  EXPECT_EQ(bar_height(layout.bars[3]), 0);
  const auto tallest = std::ranges::max_element(layout.bars, {}, bar_height);
  EXPECT_EQ(tallest - layout.bars.begin(), 9);
  // Bars keep the order of the values and stand on the bottom edge of the plot, so a bar of height
  // 0 still has a place and a width.
  for (std::size_t i = 0; i < layout.bars.size(); ++i) {
    const ChartRect& r = layout.bars[i].rect;
    SCOPED_TRACE(i);
    EXPECT_EQ(layout.bars[i].value, values[i]);
    EXPECT_EQ(r.bottom, kPlot.bottom);
    EXPECT_EQ(r.width(), 14);  // 20 less a gap of 3 on each side
    EXPECT_GE(r.left, kPlot.left);
    EXPECT_LE(r.right, kPlot.right);
    if (i > 0) {
      EXPECT_GT(r.left, layout.bars[i - 1].rect.right) << "bars keep a gap";
    }
  }
  // Pixel rows grow downwards, so a tick's row is the bottom less its scaled height: 25 is 220 -
  // 60 = 160, and the maximum lies on the top edge at 100.
  EXPECT_EQ(layout.ticks, (std::vector<ChartTick>{{0, 220, "0"}, {25, 160, "25"}, {50, 100, "50"}}));
}

// Bar 1 has the slot from 84 to 104. Less its gaps it covers 87 to 101, so its label is centred on
// 94.
TEST(StatsChartBars, LabelsSitUnderTheMiddleOfTheirBars) {
  const ChartLayout layout = layout_bar_chart(hours_with_peak(), kPlot, hour_labels(kAfternoon));
  ASSERT_EQ(layout.labels.size(), 8u);
  for (const ChartLabel& label : layout.labels) {
    const ChartRect& bar = layout.bars[label.bar].rect;
    EXPECT_EQ(label.x, (bar.left + bar.right) / 2) << label.text;
  }
  EXPECT_EQ(layout.labels.front().text, "15时");
  EXPECT_EQ(layout.labels.front().bar, 1u);
  // A label for a bar that is not there is dropped.
  const std::vector<BarLabel> too_far = {{0, "a"}, {24, "b"}};
  // The bars are numbered 0 to 23, so index 24 is just past the end. Looking up its rectangle
  // would read beyond the bars.
  EXPECT_EQ(layout_bar_chart(hours_with_peak(), kPlot, too_far).labels.size(), 1u);
}

// With a maximum of 0 every height would be 0 / 0, so the axis becomes 1. All bars are still laid
// out, at height 0, and the ticks are 0 and 1 since 1 has no whole half. No values at all gives no
// bars.
TEST(StatsChartBars, AllZeroDrawsEmptyBarsOnAnAxisOfOne) {
  const std::vector<std::uint64_t> zeros(30, 0);
  const ChartLayout layout = layout_bar_chart(zeros, kPlot, {});
  EXPECT_EQ(layout.axis_max, 1u);
  ASSERT_EQ(layout.bars.size(), 30u);
  for (const ChartBar& bar : layout.bars) EXPECT_EQ(bar_height(bar), 0);
  EXPECT_EQ(layout.ticks, (std::vector<ChartTick>{{0, 220, "0"}, {1, 100, "1"}}));
  EXPECT_TRUE(layout_bar_chart({}, kPlot, {}).bars.empty());
}

TEST(StatsChartBars, ExtremesNeitherOverflowNorVanish) {
  // One request beside a million still shows; counts near 2^64 scale without
  // overflowing.
  const std::vector<std::uint64_t> tiny = {1'000'000, 1};
  const ChartLayout small = layout_bar_chart(tiny, kPlot, {});
  EXPECT_EQ(bar_height(small.bars[0]), 120);
  // 1 / 1,000,000 of 120 pixels rounds to 0, so a value above zero is raised to one pixel. A true
  // zero stays at 0, which keeps the two apart.
  EXPECT_EQ(bar_height(small.bars[1]), 1);
  const std::vector<std::uint64_t> huge = {kMax64, kMax64 / 2};
  const ChartLayout big = layout_bar_chart(huge, kPlot, {});
  EXPECT_EQ(big.axis_max, kMax64);
  // Multiplying such a count by 120 in 64 bits would wrap around and give a wrong height, so the
  // scaling must avoid that product. Half the maximum comes to just under 60 pixels and rounds to
  // 60.
  EXPECT_EQ(bar_height(big.bars[0]), 120);
  EXPECT_EQ(bar_height(big.bars[1]), 60);
}

// The width of 12 is 18 whole pixels less 3 on each side. Rounding each bar's two edges separately
// could make some bars a pixel wider than others, while the fraction of 0.53 per bar still has to
// go somewhere between them.
TEST(StatsChartBars, AWidthThatDoesNotDivideKeepsEveryBarInsideAndEquallyWide) {
  constexpr ChartRect plot{64, 0, 620, 130};  // 556 for 30 bars: 18.53 each
  const ChartLayout layout = layout_bar_chart(std::vector<std::uint64_t>(30, 1), plot, {});
  ASSERT_EQ(layout.bars.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(layout.bars[i].rect.width(), 12) << i;
    if (i > 0) {
      EXPECT_GT(layout.bars[i].rect.left, layout.bars[i - 1].rect.right) << i;
    }
  }
  EXPECT_GE(layout.bars.front().rect.left, plot.left);
  EXPECT_LE(layout.bars.back().rect.right, plot.right);
  EXPECT_GE(plot.right - layout.bars.back().rect.right, 2) << "the last bar is not pushed against the edge";
}

// 万 is 10^4 and 亿 is 10^8. Below ten units one decimal is shown unless it is 0, and from ten on
// the number is whole. The choice is made after rounding: 99,499 is 9.9499 and stays 9.9万, while
// 99,999,999 would round to 10000万 and so moves up to 1亿.
TEST(StatsChartTexts, ShortCountsInWanAndYi) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"},
      {9999, "9999"},
      {10'000, "1万"},
      {12'000, "1.2万"},
      {12'345, "1.2万"},
      {12'500, "1.3万"},  // half up
      {25'000, "2.5万"},
      {99'499, "9.9万"},
      {99'500, "10万"},  // 9.95 rounds to ten: whole numbers from there
      {125'000, "13万"},
      {12'000'000, "1200万"},
      {99'999'999, "1亿"},  // not "10000万"
      {100'000'000, "1亿"},
      {350'000'000, "3.5亿"},
      {10'000'000'000, "100亿"},
      {kMax64, "184467440737亿"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(short_count_text(value), expected) << value;
}

// Units step by 1024. Plain bytes have no decimal, larger units always show one, even when it is
// 0. TB is the last unit, so 2^60 bytes are 2^60 / 2^40 = 1048576.0 TB, and a value just under
// 2^64 rounds to 2^24 TB.
TEST(StatsChartTexts, GroupedCountsAndByteTotals) {
  EXPECT_EQ(grouped_count_text(0), "0");
  EXPECT_EQ(grouped_count_text(999), "999");
  EXPECT_EQ(grouped_count_text(1000), "1,000");
  EXPECT_EQ(grouped_count_text(1'234'567), "1,234,567");
  EXPECT_EQ(grouped_count_text(kMax64), "18,446,744,073,709,551,615");
  const std::vector<std::pair<std::uint64_t, std::string>> bytes = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1'048'575, "1.0 MB"},  // 1023.999 KB rounds to 1024.0: the next unit
      {1'610'612'736, "1.5 GB"},
      {5ull << 40, "5.0 TB"},
      {1ull << 60, "1048576.0 TB"},
      {kMax64, "16777216.0 TB"},
  };
  for (const auto& [value, expected] : bytes) EXPECT_EQ(byte_total_text(value), expected) << value;
}

// A list service's report on 2027-01-03 13:09: 90 days, today the last.
StatsReport service_report() {
  // The totals are set on their own and do not match the days, which add up to 1,002,114. A figure
  // worked out from the wrong source therefore shows a different number.
  StatsReport report;
  report.subject = StatsSubject::of_service(ServiceId::list());
  report.made_at = kAfternoon;
  // Days are stored oldest first without holes: index 0 is day 20732 and index 89 is day 20821,
  // the UTC+8 day of `made_at`.
  for (std::int64_t d = 0; d < 90; ++d) {
    DayFigures day;
    day.day = 20821 - 89 + d;
    day.requests = 10;
    report.per_day.push_back(day);
  }
  report.per_day[59].requests = 1'000'000;  // 31 days ago: not in the last 30
  // Today's row gives the day, 1,234 requests, bytes, 4,873 clients, the mark that the clients are
  // an estimate, and a peak of 7 connections. Its 5,000,000 bytes appear in no expected figure,
  // since the traffic shown is the overall total.
  report.per_day.back() = {20821, 1234, 5'000'000, 4873, true, 7};
  for (std::size_t h = 0; h < 24; ++h) report.per_hour[h] = h;  // 0 + 1 + … + 23 = 276
  report.total_requests = 1'234'567;
  report.total_bytes = 1'610'612'736;
  report.counting_since = 1714527000;  // 2024-05-01 09:30 in UTC+8
  return report;
}

// The order is checked along with the texts. 约 stands before the visitors because today's row is
// marked as an estimate, and the start date follows the total because `counting_since` is set.
TEST(StatsReportFigures, AServiceShowsEveryFigureInOrder) {
  const std::vector<ReportFigure> expected = {
      {"今日请求", "1,234"},
      {"今日访客", "约4,873"},
      {"近24小时请求", "276"},
      {"近30天请求", "1,524"},  // 29 days of 10 and today's 1,234
      {"总请求", "1,234,567（自 2024-05-01 起）"},
      {"总流量", "1.5 GB"},
      {"今日峰值并发", "7"},
  };
  EXPECT_EQ(report_figures(service_report()), expected);
}

// Three things change against the service report: the peak row goes, an exact client count loses
// its 约, and a `counting_since` of 0 leaves out the start date, which would otherwise read as a
// day in 1970.
TEST(StatsReportFigures, AListFileHasNoConcurrencyAndAnEmptyReportZeros) {
  StatsReport file = service_report();
  file.subject = StatsSubject::of_list_file(VisitKey("a.txt"));
  file.per_day.back().clients_estimated = false;
  file.counting_since = 0;
  const auto figures = report_figures(file);
  ASSERT_EQ(figures.size(), 6u);
  EXPECT_EQ(figures[1].value, "4,873");
  EXPECT_EQ(figures[4].value, "1,234,567");
  EXPECT_EQ(figures.back().label, "总流量");

  // `per_day` has no rows here, so today's figures must come out as zeros without reading a last
  // row that does not exist.
  StatsReport empty;
  empty.subject = StatsSubject::of_list_file(VisitKey("a.txt"));
  const std::vector<ReportFigure> zeros = {
      {"今日请求", "0"}, {"今日访客", "0"}, {"近24小时请求", "0"},
      {"近30天请求", "0"}, {"总请求", "0"},   {"总流量", "0 B"},
  };
  EXPECT_EQ(report_figures(empty), zeros);
}

// The result always has the length asked for and ends with the newest day. The month starts at
// index 60 of the 90 days, so the million at index 59 stays out. Two known days in a span of four
// are padded to 0, 0, 3, 4, which keeps today in the last bar.
TEST(StatsReportFigures, DailyRequestsAreTheLastDaysWithZerosInFront) {
  const auto month = daily_requests(service_report(), 30);
  ASSERT_EQ(month.size(), 30u);
  EXPECT_EQ(month.back(), 1234u);
  EXPECT_EQ(month.front(), 10u);
  StatsReport young;
  young.per_day = {{1, 3}, {2, 4}};
  EXPECT_EQ(daily_requests(young, 4), (std::vector<std::uint64_t>{0, 0, 3, 4}));
}

}  // namespace
}  // namespace qlws
