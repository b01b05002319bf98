// The store around the counting: which subjects there are (a list file is
// counted on its own, a site only as a whole), the bounds on list files and
// services, moving and dropping a file's figures, and recording from several
// threads at once while a reader reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "main/traffic/stats/stats_bounds.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

// VisitKey puts the name into the form the store keys files by, so a test can look up by
// "sub/b.txt" what was requested as "sub\b.txt".
StatsSubject file_subject(std::string_view key) { return StatsSubject::of_list_file(VisitKey(key)); }

// The moment of the report is the last second of the day the tests record in. Totals do not age,
// so it has no effect on the sum returned.
std::uint64_t total(const TrafficStats& stats, const StatsSubject& subject) {
  return stats.report(subject, kMidnight + kDaySeconds - 1).total_requests;
}

TEST(StatsStore, ListFilesAreSubjectsOfTheirOwnAndSitesAreCountedWhole) {
  TrafficStats stats;
  const ServiceId home = ServiceId::site_named("home");
  stats.record(kList, request(kMidnight, client(1), 10, std::string_view("a.txt")));
  stats.record(kList, request(kMidnight, client(2), 10, std::string_view("a.txt")));
  stats.record(kList, request(kMidnight, client(2), 10, std::string_view("a.txt")));
  stats.record(kList, request(kMidnight, client(3), 10, std::string_view("南区/一区.txt")));
  // The backslash is folded to a slash: the subject expected below is "sub/b.txt".
  stats.record(kList, request(kMidnight, client(3), 10, std::string_view("sub\\b.txt")));
  stats.record(kList, request(kMidnight, client(4)));  // a 404: no file
  // The visit is set here as for a list file, yet it must add no subject: only the service itself
  // may show up for a site.
  for (int i = 0; i < 4; ++i) stats.record(home, request(kMidnight, client(5), 10, std::string_view("index.html")));

  // The order is compared too: the list service, its files by the bytes of their keys, then the
  // site. The Chinese name comes after "sub/b.txt" because its UTF-8 bytes are above ASCII.
  const std::vector<StatsSubject> expected = {kListSubject, file_subject("a.txt"), file_subject("sub/b.txt"),
                                              file_subject("南区/一区.txt"), StatsSubject::of_service(home)};
  EXPECT_EQ(stats.subjects(), expected);
  // Three requests for a.txt, one for each of the two other files, and the 404, which counts for
  // the service alone.
  EXPECT_EQ(total(stats, kListSubject), 6u);
  EXPECT_EQ(total(stats, StatsSubject::of_service(home)), 4u);

  const StatsReport a = stats.report(file_subject("a.txt"), kMidnight);
  EXPECT_FALSE(a.is_service());
  EXPECT_EQ(a.title(), "列表文件 a.txt");
  EXPECT_EQ(a.subject, file_subject("a.txt"));
  EXPECT_EQ(a.per_day.back(), (DayFigures{kDay, 3, 30, 2, false, 0}));
  EXPECT_EQ(stats.report(StatsSubject::of_service(home), kMidnight).title(), "站点 home");
}

TEST(StatsStore, SubjectNotCountedHasAReportOfZeros) {
  TrafficStats stats;
  // Asking for a report must not create the subject; the last check of this test sees that the
  // store is still empty.
  const StatsReport r = stats.report(file_subject("none.txt"), kMidnight + 5);
  EXPECT_EQ(r.title(), "列表文件 none.txt");
  EXPECT_EQ(r.made_at, kMidnight + 5);
  EXPECT_EQ(r.total_requests, 0u);
  EXPECT_EQ(r.counting_since, 0);
  ASSERT_EQ(r.per_day.size(), 90u);
  EXPECT_EQ(r.per_day.front().day, kDay - 89);
  EXPECT_EQ(r.per_day.back(), (DayFigures{kDay, 0, 0, 0, false, 0}));
  EXPECT_TRUE(stats.subjects().empty());
}

TEST(StatsStore, FileRequestedLeastRecentlyMakesRoomAtTheBound) {
  TrafficStats stats;
  auto name = [](std::size_t i) { return "f" + std::to_string(i) + ".txt"; };
  // Each file gets a second of its own, so which one was requested least recently is never a tie.
  for (std::size_t i = 0; i < kMaxListFileSubjects; ++i) {
    const std::string key = name(i);
    stats.record(kList, request(kMidnight + static_cast<std::int64_t>(i), client(1), 1, std::string_view(key)));
  }
  const std::string first = name(0);
  // This makes f0 recent again and leaves f1 the oldest, so the new name that follows must push
  // out f1 and not the file that was added first.
  stats.record(kList, request(kMidnight + 1000, client(1), 1, std::string_view(first)));
  stats.record(kList, request(kMidnight + 1001, client(1), 1, std::string_view("new.txt")));

  const auto subjects = stats.subjects();
  // The list service is a subject as well but takes none of the places for files, hence the one
  // more.
  EXPECT_EQ(subjects.size(), 1 + kMaxListFileSubjects);
  auto has = [&](std::string_view key) { return std::ranges::count(subjects, file_subject(key)) == 1; };
  EXPECT_TRUE(has("new.txt"));
  EXPECT_TRUE(has(name(0)));
  EXPECT_FALSE(has(name(1)));
  EXPECT_TRUE(has(name(2)));
  // Two requests show that f0 kept its figures throughout; had it been dropped and added again, it
  // would have one.
  EXPECT_EQ(total(stats, file_subject(name(0))), 2u);
  // The service counts every request, the dropped file's included.
  EXPECT_EQ(total(stats, kListSubject), kMaxListFileSubjects + 2);
}

TEST(StatsStore, SiteRequestedLeastRecentlyMakesRoomAndTheListServiceStays) {
  TrafficStats stats;
  auto site = [](std::size_t i) { return ServiceId::site_named("s" + std::to_string(i)); };
  stats.record(kList, request(kMidnight, client(1)));  // the oldest of all
  // One site fewer than the bound, because the list service takes a place among the services.
  for (std::size_t i = 0; i + 1 < kMaxStatsServices; ++i) {
    stats.record(site(i), request(kMidnight + 10 + static_cast<std::int64_t>(i), client(1)));
  }
  stats.record(site(0), request(kMidnight + 500, client(1)));
  // The loop stopped at kMaxStatsServices - 2, so this name is new and the store has to drop a
  // service for it.
  stats.record(site(kMaxStatsServices), request(kMidnight + 501, client(1)));

  const auto subjects = stats.subjects();
  EXPECT_EQ(subjects.size(), kMaxStatsServices);
  auto has = [&](const ServiceId& id) { return std::ranges::count(subjects, StatsSubject::of_service(id)) == 1; };
  // By time alone the list service would be the one to go; the oldest site, s1, goes in its place.
  EXPECT_TRUE(has(kList));
  EXPECT_TRUE(has(site(0)));
  EXPECT_FALSE(has(site(1)));
  EXPECT_TRUE(has(site(kMaxStatsServices)));
}

TEST(StatsStore, RenameAndForgetMoveOrDropAFilesFigures) {
  struct Case {
    const char* what;
    void (*change)(TrafficStats&);
    // Listed in the order subjects() gives, since the vectors are compared element by element.
    std::vector<std::pair<std::string, std::uint64_t>> files;  // key, total requests
  } cases[] = {
      {"rename to a new name", [](TrafficStats& s) { s.rename_file(VisitKey("a.txt"), VisitKey("c.txt")); },
       {{"b.txt", 1}, {"c.txt", 2}}},
      {"rename over another", [](TrafficStats& s) { s.rename_file(VisitKey("a.txt"), VisitKey("b.txt")); },
       {{"b.txt", 2}}},
      {"rename of a file not counted", [](TrafficStats& s) { s.rename_file(VisitKey("x.txt"), VisitKey("a.txt")); },
       {{"a.txt", 2}, {"b.txt", 1}}},
      {"rename to itself", [](TrafficStats& s) { s.rename_file(VisitKey("a.txt"), VisitKey("a.txt")); },
       {{"a.txt", 2}, {"b.txt", 1}}},
      {"forget", [](TrafficStats& s) { s.forget_file(VisitKey("a.txt")); }, {{"b.txt", 1}}},
      {"forget a file not counted", [](TrafficStats& s) { s.forget_file(VisitKey("x.txt")); },
       {{"a.txt", 2}, {"b.txt", 1}}},
  };
  for (const Case& c : cases) {
    TrafficStats stats;
    stats.record(kList, request(kMidnight, client(1), 1, std::string_view("a.txt")));
    stats.record(kList, request(kMidnight, client(2), 1, std::string_view("a.txt")));
    stats.record(kList, request(kMidnight, client(1), 1, std::string_view("b.txt")));
    c.change(stats);
    std::vector<std::pair<std::string, std::uint64_t>> files;
    for (const StatsSubject& s : stats.subjects()) {
      if (s.is_file()) files.emplace_back(s.file, total(stats, s));
    }
    EXPECT_EQ(files, c.files) << c.what;
    // Renaming or forgetting a file leaves the service's own figures alone.
    EXPECT_EQ(total(stats, kListSubject), 3u) << c.what;
  }
}

TEST(StatsStore, RenamedFileCountsOnUnderItsNewName) {
  TrafficStats stats;
  stats.record(kList, request(kMidnight, client(1), 1, std::string_view("a.txt")));
  stats.rename_file(VisitKey("a.txt"), VisitKey("b.txt"));
  stats.record(kList, request(kMidnight + 1, client(2), 1, std::string_view("b.txt")));
  const StatsReport b = stats.report(file_subject("b.txt"), kMidnight + 2);
  // The client seen under the old name is still counted, so the set of clients moves with the file
  // and not just the sums.
  EXPECT_EQ(b.per_day.back(), (DayFigures{kDay, 2, 2, 2, false, 0}));
  EXPECT_EQ(b.counting_since, kMidnight);
}

TEST(StatsStore, ForgetSiteDropsItsFigures) {
  TrafficStats stats;
  const ServiceId home = ServiceId::site_named("home");
  stats.record(home, request(kMidnight, client(1)));
  stats.record(ServiceId::site_named("blog"), request(kMidnight, client(1)));
  stats.forget_site("home");
  EXPECT_EQ(stats.subjects(), std::vector{StatsSubject::of_service(ServiceId::site_named("blog"))});
  // A forgotten site reads as zeros, like one that was never counted.
  EXPECT_EQ(total(stats, StatsSubject::of_service(home)), 0u);
}

// Serving threads of four services, two of them on the list service's
// shard, while the UI thread reads reports and copies: nothing is lost.
TEST(StatsStore, RecordingFromSeveralThreadsLosesNothing) {
  // One request per second makes 20,000 s, about 5 h 33 min from midnight, so all of them fall in
  // one day and within the 24 hours of the final report.
  constexpr int kRequests = 20'000;
  // Client numbers are compared exactly at the end, so 100 per file and 200 for the list service
  // must stay within the exact bounds.
  constexpr std::uint32_t kClients = 100;
  TrafficStats stats;
  struct Writer {
    ServiceId service;
    std::string file;  // the list service's writers each request one file
  };
  const std::vector<Writer> writers = {{kList, "0.txt"},
                                       {kList, "1.txt"},
                                       {ServiceId::site_named("a"), ""},
                                       {ServiceId::site_named("b"), ""}};
  // Set to the full number before any thread starts, so the reader cannot see zero while a writer
  // has yet to begin.
  std::atomic<int> running{static_cast<int>(writers.size())};
  std::atomic<bool> shrank{false};
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < writers.size(); ++w) {
    // The index is captured by value because the loop changes it; the rest is captured by
    // reference and lives until the threads are joined.
    threads.emplace_back([&, w] {
      const auto shard = stats.service(writers[w].service);
      // A view into `writers`, which is not changed while the threads run. An empty name means no
      // visit, so only the service counts the request.
      const auto visit = writers[w].file.empty() ? std::nullopt : std::optional<std::string_view>(writers[w].file);
      for (int i = 0; i < kRequests; ++i) {
        // Writers get ranges that do not overlap, 0 to 99, 1000 to 1099 and so on, so the two on
        // the list service add up to 200 clients.
        const std::uint32_t who = static_cast<std::uint32_t>(w) * 1000 + static_cast<std::uint32_t>(i) % kClients;
        shard->record(request(kMidnight + i, client(who), 1, visit));
        // The number runs from 1 at i = 0 to 50 at i = 4900, then starts over at 1.
        if (i % 100 == 0) shard->connections_now(static_cast<std::uint32_t>(i / 100 % 50 + 1), kMidnight + i);
      }
      --running;
    });
  }
  threads.emplace_back([&] {
    std::uint64_t seen = 0;
    while (running > 0) {
      const std::uint64_t now = stats.report(kListSubject, kMidnight + kRequests).total_requests;
      // A total only grows, so a smaller one than before would mean that a report missed requests
      // already counted.
      if (now < seen) shrank = true;
      seen = now;
      (void)stats.snapshot();
      (void)stats.subjects();
    }
  });
  // The reader leaves its loop once the last writer has counted itself out; after the joins the
  // figures are final and can be compared.
  for (auto& t : threads) t.join();

  EXPECT_FALSE(shrank);
  const std::int64_t end = kMidnight + kRequests;
  struct Expected {
    StatsSubject subject;
    std::uint64_t requests;
    std::uint64_t clients;
  } expected[] = {{kListSubject, 2 * kRequests, 2 * kClients},
                  {file_subject("0.txt"), kRequests, kClients},
                  {file_subject("1.txt"), kRequests, kClients},
                  {StatsSubject::of_service(ServiceId::site_named("a")), kRequests, kClients},
                  {StatsSubject::of_service(ServiceId::site_named("b")), kRequests, kClients}};
  for (const Expected& e : expected) {
    const StatsReport r = stats.report(e.subject, end);
    EXPECT_EQ(r.total_requests, e.requests) << r.title();
    EXPECT_EQ(r.per_day.back().requests, e.requests) << r.title();
    EXPECT_EQ(r.per_day.back().clients, e.clients) << r.title();
    EXPECT_EQ(std::accumulate(r.per_hour.begin(), r.per_hour.end(), std::uint64_t{0}), e.requests) << r.title();
    // Connections are reported for a service without naming a file. The two list writers each
    // report up to 50, and the peak is the highest number reported, not their sum.
    if (r.is_service()) {
      EXPECT_EQ(r.per_day.back().peak_connections, 50u) << r.title();
    }
  }
}

}  // namespace
}  // namespace qlws::test
