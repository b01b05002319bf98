// Counting requests into the statistics: a synthetic load gives exactly its
// numbers per minute, hour and day; days and minutes roll over at the right
// instants (UTC+8 midnight is 16:00 UTC); clients past the exact bound are
// estimated within the stated error; connection peaks per hour and day.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "main/traffic/stats/hyper_log_log.hpp"
#include "main/traffic/stats/stats_bounds.hpp"
#include "main/traffic/stats/stats_clock.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

// `requests` requests at `at` from the clients first .. first + clients - 1 in turn.
struct Burst {
  std::int64_t at;
  int requests;
  std::uint32_t first_client;
  std::uint32_t clients;
  std::uint64_t bytes;
};

void replay(TrafficStats& stats, const ServiceId& service, std::initializer_list<Burst> bursts) {
  for (const Burst& b : bursts) {
    for (int i = 0; i < b.requests; ++i) {
      stats.record(service, request(b.at, client(b.first_client + static_cast<std::uint32_t>(i) % b.clients), b.bytes));
    }
  }
}

TEST(StatsRecording, SyntheticLoadGivesExactFiguresPerMinuteHourAndDay) {
  const std::int64_t now = kMidnight + 13 * kHour + 30 * kMinute + 20;
  const std::int64_t two_days_ago = kMidnight - 2 * kDaySeconds + 9 * kHour + 15 * kMinute;
  TrafficStats stats;
  replay(stats, kList,
         {{two_days_ago, 500, 0, 50, 10},
          {kMidnight - 1, 300, 100, 30, 20},  // yesterday 23:59:59
          {kMidnight, 200, 200, 20, 30},      // today 00:00:00
          {now, 100, 210, 15, 40}});          // 10 of them already seen today

  const StatsReport r = stats.report(kListSubject, now);
  EXPECT_EQ(r.made_at, now);
  EXPECT_TRUE(r.is_service());
  EXPECT_EQ(r.title(), "列表服务");
  // The last minute is the minute now; midnight is 13 h 30 min before it.
  std::array<std::uint32_t, 1440> minutes{};
  minutes[1439] = 100;
  minutes[1439 - 810] = 200;
  minutes[1439 - 811] = 300;
  EXPECT_EQ(minutes_of(stats, kListSubject, now), minutes);
  std::array<std::uint64_t, 24> hours{};
  hours[23] = 100;
  hours[10] = 200;
  hours[9] = 300;
  EXPECT_EQ(r.per_hour, hours);

  ASSERT_EQ(r.per_day.size(), 90u);
  for (std::size_t i = 0; i < 90; ++i) {
    const DayFigures& d = r.per_day[i];
    EXPECT_EQ(d.day, kDay - 89 + static_cast<std::int64_t>(i));
    EXPECT_FALSE(d.clients_estimated);
    if (i < 87) {
      EXPECT_EQ(d, (DayFigures{d.day, 0, 0, 0, false, 0})) << i;
    }
  }
  EXPECT_EQ(r.per_day[87], (DayFigures{kDay - 2, 500, 5000, 50, false, 0}));
  EXPECT_EQ(r.per_day[88], (DayFigures{kDay - 1, 300, 6000, 30, false, 0}));
  EXPECT_EQ(r.per_day[89], (DayFigures{kDay, 300, 10000, 25, false, 0}));
  EXPECT_EQ(r.total_requests, 1100u);
  EXPECT_EQ(r.total_bytes, 21000u);
  EXPECT_EQ(r.counting_since, two_days_ago);
}

TEST(StatsRecording, DayEndsAtMidnightOfUtc8) {
  TrafficStats stats;
  // 15:59:59 and 16:00:00 UTC: the last second of one UTC+8 day, the first of the next.
  ASSERT_EQ(utc8_day(kMidnight - 1), kDay - 1);
  ASSERT_EQ(utc8_day(kMidnight), kDay);
  stats.record(kList, request(kMidnight - 1, client(7)));
  stats.record(kList, request(kMidnight - 1, client(8)));
  stats.record(kList, request(kMidnight, client(7)));  // a client of yesterday is new today

  const StatsReport r = stats.report(kListSubject, kMidnight);
  EXPECT_EQ(r.per_day[88], (DayFigures{kDay - 1, 2, 200, 2, false, 0}));
  EXPECT_EQ(r.per_day[89], (DayFigures{kDay, 1, 100, 1, false, 0}));
  const auto minutes = minutes_of(stats, kListSubject, kMidnight);
  EXPECT_EQ(minutes[1439], 1u);
  EXPECT_EQ(minutes[1438], 2u);
  EXPECT_EQ(r.per_hour[23], 1u);
  EXPECT_EQ(r.per_hour[22], 2u);

  // Days later the past days keep their number of clients.
  const StatsReport later = stats.report(kListSubject, kMidnight + 5 * kDaySeconds + 1);
  EXPECT_EQ(later.per_day[89 - 6], (DayFigures{kDay - 1, 2, 200, 2, false, 0}));
  EXPECT_EQ(later.per_day[89 - 5], (DayFigures{kDay, 1, 100, 1, false, 0}));
  EXPECT_EQ(later.per_day[89], (DayFigures{kDay + 5, 0, 0, 0, false, 0}));
}

TEST(StatsRecording, MinutesRollOverAndAgeOutAfterADay) {
  TrafficStats stats;
  const std::int64_t noon = kMidnight + 12 * kHour;
  stats.record(kList, request(noon + 59, client(1)));  // 12:00:59
  stats.record(kList, request(noon + 60, client(1)));  // 12:01:00
  auto minutes = minutes_of(stats, kListSubject, noon + 90);
  EXPECT_EQ(minutes[1438], 1u);
  EXPECT_EQ(minutes[1439], 1u);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0u), 2u);

  // 23 h 59 min later 12:01 is the oldest minute kept; a minute after that it is gone.
  minutes = minutes_of(stats, kListSubject, noon + 60 + kDaySeconds - 60);
  EXPECT_EQ(minutes[0], 1u);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0u), 1u);
  minutes = minutes_of(stats, kListSubject, noon + 60 + kDaySeconds);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0u), 0u);
  EXPECT_EQ(stats.report(kListSubject, noon + 60 + kDaySeconds).per_day[88].requests, 2u);

  // The same minute of the ring's slot a day later belongs to the new day only.
  stats.record(kList, request(noon + 60 + kDaySeconds, client(1)));
  minutes = minutes_of(stats, kListSubject, noon + 60 + kDaySeconds);
  EXPECT_EQ(minutes[1439], 1u);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0u), 1u);
}

// A ring moved on by less than its length reuses the slots it passes: the
// figures they held are of periods no longer kept.
TEST(StatsRecording, SlotsPassedStartEmpty) {
  TrafficStats stats;
  const std::int64_t start = kMidnight + 30;
  stats.record(kList, request(start, client(1)));
  stats.record(kList, request(start + 1000 * kMinute, client(1)));
  stats.record(kList, request(start + 1440 * kMinute, client(1)));  // the slot of `start` again
  StatsReport r = stats.report(kListSubject, start + 1440 * kMinute);
  const auto minutes = minutes_of(stats, kListSubject, start + 1440 * kMinute);
  EXPECT_EQ(minutes[1439], 1u);
  EXPECT_EQ(minutes[1439 - 440], 1u);
  EXPECT_EQ(std::accumulate(minutes.begin(), minutes.end(), 0u), 2u);

  TrafficStats days;
  days.record(kList, request(start, client(1)));
  days.record(kList, request(start + 60 * kDaySeconds, client(1)));
  days.record(kList, request(start + 90 * kDaySeconds, client(1)));  // the slot of the first day
  r = days.report(kListSubject, start + 90 * kDaySeconds);
  EXPECT_EQ(r.per_day[89], (DayFigures{kDay + 90, 1, 100, 1, false, 0}));
  EXPECT_EQ(r.per_day[59], (DayFigures{kDay + 60, 1, 100, 1, false, 0}));
  std::uint64_t requests = 0;
  for (const DayFigures& d : r.per_day) requests += d.requests;
  EXPECT_EQ(requests, 2u);
}

TEST(StatsRecording, DaysOlderThanNinetyAreGoneButTotalsStay) {
  TrafficStats stats;
  stats.record(kList, request(kMidnight + 10, client(1), 5));
  StatsReport r = stats.report(kListSubject, kMidnight + 89 * kDaySeconds);
  EXPECT_EQ(r.per_day[0], (DayFigures{kDay, 1, 5, 1, false, 0}));
  r = stats.report(kListSubject, kMidnight + 90 * kDaySeconds);
  for (const DayFigures& d : r.per_day) EXPECT_EQ(d.requests, 0u);
  EXPECT_EQ(r.total_requests, 1u);
  EXPECT_EQ(r.total_bytes, 5u);
  EXPECT_EQ(r.counting_since, kMidnight + 10);
}

TEST(StatsRecording, LateRequestOfAnEarlierDayCountsButAddsNoClient) {
  TrafficStats stats;
  stats.record(kList, request(kMidnight + 5, client(1)));
  stats.record(kList, request(kMidnight - 5, client(9)));  // the clock was set back
  stats.record(kList, request(kMidnight + 6, client(2)));
  const StatsReport r = stats.report(kListSubject, kMidnight + 10);
  EXPECT_EQ(r.per_day[88], (DayFigures{kDay - 1, 1, 100, 0, false, 0}));
  EXPECT_EQ(r.per_day[89], (DayFigures{kDay, 2, 200, 2, false, 0}));
}

TEST(StatsRecording, UnknownAddressCountsAsRequestNotClient) {
  TrafficStats stats;
  stats.record(kList, request(kMidnight, PeerAddress{}));
  stats.record(kList, request(kMidnight, client(1, 1)));
  stats.record(kList, request(kMidnight, client(1, 2)));  // another port, the same client
  const StatsReport r = stats.report(kListSubject, kMidnight);
  EXPECT_EQ(r.per_day.back().requests, 3u);
  EXPECT_EQ(r.per_day.back().clients, 1u);
}

TEST(StatsRecording, ClientsPastTheBoundAreEstimatedWithinThreeSigma) {
  struct Case {
    bool file;
    std::uint32_t distinct;
  } cases[] = {
      {false, kExactClientsPerService}, {false, kExactClientsPerService + 1}, {false, 20'000},
      {false, 100'000},                 {true, kExactClientsPerListFile},    {true, kExactClientsPerListFile + 1},
      {true, 5'000},
  };
  for (const Case& c : cases) {
    TrafficStats stats;
    // Every client twice: a repeat is no new client.
    for (int round = 0; round < 2; ++round) {
      for (std::uint32_t n = 0; n < c.distinct; ++n) {
        stats.record(kList, request(kMidnight + n % 3600, client(n), 1, std::string_view("a.txt")));
      }
    }
    const StatsSubject subject = c.file ? StatsSubject::of_list_file(VisitKey("a.txt")) : kListSubject;
    const DayFigures today = stats.report(subject, kMidnight + kHour).per_day.back();
    const std::size_t bound = c.file ? kExactClientsPerListFile : kExactClientsPerService;
    const std::string which = (c.file ? "file " : "service ") + std::to_string(c.distinct);
    EXPECT_EQ(today.requests, 2u * c.distinct) << which;
    if (c.distinct <= bound) {
      EXPECT_FALSE(today.clients_estimated) << which;
      EXPECT_EQ(today.clients, c.distinct) << which;
      continue;
    }
    EXPECT_TRUE(today.clients_estimated) << which;
    EXPECT_GE(today.clients, bound + 1) << which;
    const double error = std::abs(static_cast<double>(today.clients) - c.distinct) / c.distinct;
    EXPECT_LE(error, 3 * HyperLogLog::kStandardError) << which << ": " << today.clients;
  }
}

TEST(StatsRecording, ConnectionPeaksPerHourAndDay) {
  TrafficStats stats;
  const std::int64_t ten = kMidnight + 10 * kHour;
  stats.connections_now(kList, 3, ten + 5 * kMinute);
  stats.connections_now(kList, 7, ten + 40 * kMinute);
  stats.connections_now(kList, 2, ten + 70 * kMinute);   // 11:10
  stats.connections_now(kList, 0, ten + 80 * kMinute);   // nothing open is no peak
  StatsReport r = stats.report(kListSubject, ten + 90 * kMinute);
  EXPECT_EQ(r.peak_connections_per_hour[22], 7u);
  EXPECT_EQ(r.peak_connections_per_hour[23], 2u);
  EXPECT_EQ(r.per_day.back().peak_connections, 7u);
  EXPECT_EQ(r.total_requests, 0u);
  EXPECT_EQ(r.counting_since, 0);

  // The next morning: 10:00 of yesterday is the oldest of the 24 hours.
  stats.connections_now(kList, 5, kMidnight + kDaySeconds + 9 * kHour);
  r = stats.report(kListSubject, kMidnight + kDaySeconds + 9 * kHour + 30 * kMinute);
  std::array<std::uint32_t, 24> peaks{};
  peaks[0] = 7;
  peaks[1] = 2;
  peaks[23] = 5;
  EXPECT_EQ(r.peak_connections_per_hour, peaks);
  EXPECT_EQ(r.per_day[88].peak_connections, 7u);
  EXPECT_EQ(r.per_day[89].peak_connections, 5u);
}

TEST(StatsRecording, ClockOutsideTheRangeIsCountedAtItsEnd) {
  TrafficStats stats;
  stats.record(kList, request(-5, client(1)));
  stats.record(kList, request(std::numeric_limits<std::int64_t>::max(), client(1)));
  const StatsReport r = stats.report(kListSubject, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(r.total_requests, 2u);
  EXPECT_EQ(r.made_at, kLatestStatsTime);
  EXPECT_EQ(minutes_of(stats, kListSubject, std::numeric_limits<std::int64_t>::max())[1439], 1u);
}

}  // namespace
}  // namespace qlws::test
