// The statistics as the headless edition's "stats" shows them: byte sizes,
// the one-line chart of the hours, the table of subjects and the fuller text
// of one, and the JSON form, each from reports with known numbers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "main/traffic/stats/stats_json.hpp"
#include "main/traffic/stats/stats_text.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

using Json = nlohmann::ordered_json;

// Every report is made at this moment, so the current hour began at 14:00 and is the last of the
// 24. Hour i therefore starts at kMidnight + (i - 9) hours: 0 is 15:00 of yesterday, 16 is 07:00
// and 23 is 14:00 today.
const std::int64_t kMadeAt = kMidnight + 14 * kHour + 5 * kMinute;  // 14:05 in UTC+8

// Gives each report its 90 dated rows up front, because the reports below assign to per_day by
// index. Totals, hours and counting_since stay as StatsReport initialises them.
StatsReport empty_report(const StatsSubject& subject) {
  StatsReport r;
  r.subject = subject;
  r.made_at = kMadeAt;
  // Oldest first: row 0 is kDay - 89 and row 89 is today, so the last 30 days are rows 60 to 89.
  for (std::int64_t i = 0; i < 90; ++i) r.per_day.push_back({kDay - 89 + i, 0, 0, 0, false, 0});
  return r;
}

// The list service: 11 requests in the last 24 hours (1 at 15:00 of
// yesterday, 7 at 07:00, 3 now), 112 in the last 30 days, more before.
StatsReport service_report() {
  StatsReport r = empty_report(kListSubject);
  r.per_hour[0] = 1;
  r.per_hour[16] = 7;
  r.per_hour[23] = 3;
  r.peak_connections_per_hour[16] = 9;
  r.peak_connections_per_hour[23] = 4;
  // After the day come requests, bytes, clients, whether the clients are estimated, and peak
  // connections. The 12 requests differ on purpose from the 10 that today's hours add up to, so a
  // figure for today taken from the hours would show.
  r.per_day[89] = {kDay, 12, 2048, 5, false, 4};
  // Row 70 lies within the last 30 days, which gives 12 + 100 = 112 requests.
  r.per_day[70] = {kDay - 19, 100, 1000, 60, false, 2};
  r.per_day[40] = {kDay - 49, 1000, 100, 400, false, 1};  // 50 days ago: not in the 30
  r.total_requests = 5000;
  r.total_bytes = 10 * 1024 * 1024;
  r.counting_since = kMidnight - 50 * kDaySeconds + 8 * kHour;
  return r;
}

// A list file whose visitors today were estimated.
StatsReport file_report() {
  StatsReport r = empty_report(StatsSubject::of_list_file(VisitKey("南区/一区.txt")));
  r.per_hour[23] = 3;
  // The flag is what puts 约 before the 4873 in the texts; the number itself is unchanged.
  r.per_day[89] = {kDay, 3, 512, 4873, true, 0};
  r.total_requests = 3;
  r.total_bytes = 512;
  r.counting_since = kMidnight + 14 * kHour;
  return r;
}

TEST(StatsText, HourChart) {
  std::array<std::uint64_t, 24> hours{};
  EXPECT_EQ(hour_chart(hours), std::string(24, ' '));  // no division by zero
  for (std::uint64_t i = 0; i <= 8; ++i) hours[i] = i;
  // Sets the maximum that the other bars are scaled to. Rounding up keeps an hour with a single
  // request visible, and only a true zero is blank.
  hours[23] = 16;
  // ceil(v * 8 / 16): 1 and 2 are the lowest block, 16 the highest.
  EXPECT_EQ(hour_chart(hours), " ▁▁▂▂▃▃▄▄              █");
  hours = {};
  hours[0] = 1;
  // The largest 64-bit value: multiplying it by 8 in 64 bits would wrap round.
  hours[1] = 18446744073709551615ull;  // no overflow at the top
  EXPECT_EQ(hour_chart(hours), "▁█" + std::string(22, ' '));
}

TEST(StatsText, TableOfSubjects) {
  const std::vector<StatsReport> reports = {service_report(), file_report()};
  // Columns line up by display width, with a Chinese character counting as two: the longest name
  // takes 22 columns, and the figures are aligned right.
  EXPECT_EQ(stats_table_text(reports),
            "名称                    今日请求  今日访客  近24小时  近30天  总请求   总流量\n"
            "列表服务                      12         5        11     112    5000  10.0 MB\n"
            "列表文件 南区/一区.txt         3    约4873         3       3       3    512 B\n");
  EXPECT_EQ(stats_table_text({}), "尚无访问统计\n");
}

TEST(StatsText, FullerTextOfOneSubject) {
  // The 24-hour peak is the highest hour (9), not a sum, while today's 4 comes from the day's row.
  // In the chart the maximum is 7, so 1 gives ceil(8 / 7) = 2 eighths and 3 gives ceil(24 / 7) =
  // 4.
  EXPECT_EQ(stats_detail_text(service_report()),
            "列表服务\n"
            "统计开始：2024-01-20 08:00:00\n"
            "总计：请求 5000，流量 10.0 MB\n"
            "今日：请求 12，访客 5，流量 2.0 KB\n"
            "近24小时：请求 11\n"
            "近30天：请求 112\n"
            "并发连接峰值：今日 4，近24小时 9\n"
            "每小时请求（15时至14时，最高 7）：\n"
            "|▂               █      ▄|\n");
  // A list file has no line for peak connections; the site below has one even when it is zero.
  EXPECT_EQ(stats_detail_text(file_report()),
            "列表文件 南区/一区.txt\n"
            "统计开始：2024-03-10 14:00:00\n"
            "总计：请求 3，流量 512 B\n"
            "今日：请求 3，访客 约4873，流量 512 B\n"
            "近24小时：请求 3\n"
            "近30天：请求 3\n"
            "每小时请求（15时至14时，最高 3）：\n"
            "|                       █|\n");
  // A counting_since of 0 means that nothing was counted yet, and is shown as words instead of a
  // date in 1970.
  EXPECT_EQ(stats_detail_text(empty_report(StatsSubject::of_service(ServiceId::site_named("home")))),
            "站点 home\n"
            "统计开始：尚无请求\n"
            "总计：请求 0，流量 0 B\n"
            "今日：请求 0，访客 0，流量 0 B\n"
            "近24小时：请求 0\n"
            "近30天：请求 0\n"
            "并发连接峰值：今日 0，近24小时 0\n"
            "每小时请求（15时至14时，最高 0）：\n"
            "|                        |\n");
}

TEST(StatsJson, OneSubjectWithStableKeys) {
  const std::string text = stats_report_json_text(service_report());
  ASSERT_TRUE(text.ends_with("}\n"));
  // The only line break is the final one, so a report is exactly one line of output.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  const Json j = Json::parse(text);
  std::vector<std::string> keys;
  // ordered_json keeps the keys in the order of the text; the default json type would sort them
  // and hide a change of order.
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  const std::vector<std::string> expected_keys = {
      "kind", "name", "title", "made_at", "counting_since", "total_requests", "total_bytes",
      "today_requests", "today_bytes", "today_clients", "today_clients_estimated", "today_peak_connections",
      "requests_last_24_hours", "peak_connections_last_24_hours", "requests_last_30_days", "per_hour", "per_day"};
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(j["kind"], "list_service");
  EXPECT_EQ(j["name"], "");
  EXPECT_EQ(j["made_at"], kMadeAt);
  EXPECT_EQ(j["total_bytes"], 10 * 1024 * 1024);
  EXPECT_EQ(j["today_requests"], 12);
  EXPECT_EQ(j["today_bytes"], 2048);
  EXPECT_EQ(j["today_peak_connections"], 4);
  EXPECT_EQ(j["requests_last_24_hours"], 11);
  EXPECT_EQ(j["peak_connections_last_24_hours"], 9);
  EXPECT_EQ(j["requests_last_30_days"], 112);
  // The sizes are asserted before indexing, since reading past the end of a const array is
  // undefined in this library.
  ASSERT_EQ(j["per_hour"].size(), 24u);
  EXPECT_EQ(j["per_hour"][0], (Json{{"hour_start", kMidnight - 9 * kHour}, {"requests", 1}, {"peak_connections", 0}}));
  EXPECT_EQ(j["per_hour"][16], (Json{{"hour_start", kMidnight + 7 * kHour}, {"requests", 7}, {"peak_connections", 9}}));
  ASSERT_EQ(j["per_day"].size(), 90u);
  EXPECT_EQ(j["per_day"][0]["date"], "2023-12-12");
  EXPECT_EQ(j["per_day"][89], (Json{{"date", "2024-03-10"},
                                    {"day_start", kMidnight},
                                    {"requests", 12},
                                    {"bytes", 2048},
                                    {"clients", 5},
                                    {"clients_estimated", false},
                                    {"peak_connections", 4}}));
}

TEST(StatsJson, SubjectsOfEveryKind) {
  const std::vector<StatsReport> reports = {service_report(), file_report(),
                                            empty_report(StatsSubject::of_service(ServiceId::site_named("home")))};
  const Json j = Json::parse(stats_json_text(reports));
  ASSERT_EQ(j.size(), 1u);
  ASSERT_EQ(j["subjects"].size(), 3u);
  const std::pair<const char*, const char*> kinds[] = {{"list_service", ""}, {"list_file", "南区/一区.txt"}, {"site", "home"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(j["subjects"][i]["kind"], kinds[i].first);
    EXPECT_EQ(j["subjects"][i]["name"], kinds[i].second);
  }
  // JSON keeps the estimate a plain number and marks it in a separate key, so a reader need not
  // strip 约.
  EXPECT_EQ(j["subjects"][1]["today_clients"], 4873);
  EXPECT_EQ(j["subjects"][1]["today_clients_estimated"], true);
  EXPECT_EQ(j["subjects"][1]["per_day"][89]["clients_estimated"], true);
  EXPECT_EQ(j["subjects"][2]["counting_since"], 0);
}

}  // namespace
}  // namespace qlws::test
