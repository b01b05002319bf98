// The statistics file: a save and a load give back every figure; a missing
// file is an empty store; a damaged or foreign one is kept aside with one
// warning; figures left for days age by time when they are read back.
#include <gtest/gtest.h>

#include <numeric>

#include "common/paths.hpp"
#include "main/traffic/stats/stats_clock.hpp"
#include "main/traffic/stats/stats_file.hpp"
#include "main/traffic/stats/stats_file_text.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

const std::int64_t kNow = kMidnight + 14 * kHour + 20 * kMinute;

// Every kind of figure: several days and minutes, files with exact sets and
// with an estimate, a service past its exact bound, connection peaks, a site.
void mixed_load(TrafficStats& stats) {
  const ServiceId home = ServiceId::site_named("home");
  for (int d = 40; d >= 0; d -= 3) {
    const std::int64_t day = kNow - d * kDaySeconds;
    stats.connections_now(kList, static_cast<std::uint32_t>(d + 1), day - 2 * kHour);
    for (std::uint32_t i = 0; i < 20; ++i) {
      stats.record(kList, request(day - i * 7 * kMinute, client(i), 1000 + i, std::string_view("a.txt")));
      stats.record(kList, request(day - i * 11 * kMinute, client(i + 50), 70, std::string_view("南区/一区.txt")));
      stats.record(home, request(day - i * kMinute, client(i), 5));
    }
  }
  for (std::uint32_t i = 0; i < 6000; ++i) {
    stats.record(kList, request(kNow - 30, client(1000 + i), 1, std::string_view("busy.txt")));
  }
  stats.record(kList, request(kNow, PeerAddress{}, 9));
  stats.connections_now(home, 4, kNow);
}

std::vector<StatsReport> all_reports(const TrafficStats& stats, std::int64_t now) {
  std::vector<StatsReport> reports;
  for (const StatsSubject& s : stats.subjects()) reports.push_back(stats.report(s, now));
  return reports;
}

using StatsFile = StatsFileDir;

TEST_F(StatsFile, SaveAndLoadGiveBackEveryFigure) {
  TrafficStats stats;
  mixed_load(stats);
  TrafficStatsFile file(dir_.path());
  ASSERT_TRUE(file.save(stats, kNow));
  const std::string text = read_file(path());
  EXPECT_TRUE(text.starts_with(R"({"format":"quorlo-traffic-stats","version":1,"saved_at":)")) << text.substr(0, 80);

  TrafficStats loaded;
  EXPECT_EQ(TrafficStatsFile(dir_.path()).load(loaded, kNow), std::nullopt);
  std::vector<ServiceFigures> expected = stats.snapshot();
  for (ServiceFigures& s : expected) s.age_to(kNow);
  EXPECT_TRUE(loaded.snapshot() == expected);
  EXPECT_EQ(all_reports(loaded, kNow), all_reports(stats, kNow));
  EXPECT_EQ(loaded.report(StatsSubject::of_list_file(VisitKey("busy.txt")), kNow).per_day.back().clients_estimated,
            true);
  // What was read back is written the same.
  ASSERT_TRUE(TrafficStatsFile(dir_.path()).save(loaded, kNow));
  EXPECT_EQ(read_file(path()), text);
}

TEST_F(StatsFile, LoadKeepsTheShardsServingThreadsHold) {
  TrafficStats stats;
  mixed_load(stats);
  ASSERT_TRUE(TrafficStatsFile(dir_.path()).save(stats, kNow));
  TrafficStats loaded;
  const auto shard = loaded.service(kList);
  ASSERT_EQ(TrafficStatsFile(dir_.path()).load(loaded, kNow), std::nullopt);
  shard->record(request(kNow, client(1)));
  EXPECT_EQ(loaded.report(kListSubject, kNow).total_requests, stats.report(kListSubject, kNow).total_requests + 1);
}

TEST_F(StatsFile, MissingFileIsAnEmptyStore) {
  TrafficStats stats;
  EXPECT_EQ(TrafficStatsFile(dir_.path()).load(stats, kNow), std::nullopt);
  EXPECT_TRUE(stats.subjects().empty());
}

TEST_F(StatsFile, StaleFiguresAgeByTimeWhenRead) {
  TrafficStats stats;
  stats.record(kList, request(kNow - 23 * kHour, client(1)));  // yesterday 15:20
  stats.record(kList, request(kNow, client(2), 100, std::string_view("a.txt")));
  stats.record(kList, request(kNow, client(3)));
  ASSERT_TRUE(TrafficStatsFile(dir_.path()).save(stats, kNow));

  struct Case {
    std::int64_t later;           // the program starts again this long after the save
    std::uint64_t minutes;        // requests in the minutes read back
    std::optional<std::size_t> at;  // where the day saved is in per_day
  } cases[] = {
      {12 * kHour, 2, 88},  // 02:20 of the next day: 15:20 of the day before is over a day old
      {3 * kDaySeconds + kHour, 0, 86},
      {89 * kDaySeconds, 0, 0},
      {90 * kDaySeconds, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    TrafficStats loaded;
    const std::int64_t now = kNow + c.later;
    ASSERT_EQ(TrafficStatsFile(dir_.path()).load(loaded, now), std::nullopt);
    const StatsReport r = loaded.report(kListSubject, now);
    const auto minutes = minutes_of(loaded, kListSubject, now);
    EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), std::uint64_t{0}), c.minutes) << c.later;
    if (c.minutes > 0) {
      EXPECT_EQ(minutes[1439 - 12 * 60], 2u);
    }
    for (std::size_t i = 0; i < r.per_day.size(); ++i) {
      // The day saved has its clients as a number now that it is over.
      const DayFigures expected = c.at == i ? DayFigures{kDay, 2, 200, 2, false, 0}
                                : c.at && i + 1 == *c.at ? DayFigures{kDay - 1, 1, 100, 1, false, 0}
                                                         : DayFigures{r.per_day[i].day, 0, 0, 0, false, 0};
      EXPECT_EQ(r.per_day[i], expected) << c.later << " day " << i;
    }
    EXPECT_EQ(r.total_requests, 3u);
    // What the rings no longer keep is gone from the figures read, not only hidden.
    const std::vector<ServiceFigures> read = loaded.snapshot();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].service.minutes.newest() == kNoPeriod, c.later >= kDaySeconds) << c.later;
    EXPECT_EQ(read[0].service.days.newest() == kNoPeriod, c.later >= 90 * kDaySeconds) << c.later;
    EXPECT_EQ(read[0].service.clients_day, kNoPeriod) << c.later;
  }
}

}  // namespace
}  // namespace qlws::test
