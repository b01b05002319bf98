// The statistics file when it is not what this program writes: damaged or
// foreign files are kept aside with one warning and the store starts empty;
// a file that cannot be read is never written over; and the size of the
// file at the bounds of what it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "main/traffic/stats/stats_bounds.hpp"
#include "main/traffic/stats/stats_file.hpp"
#include "traffic/stats_fixture.hpp"

namespace qlws::test {
namespace {

// Ten hours after midnight puts the request in `document` 600 minutes back, inside the last 1440
// minutes and on the current UTC+8 day.
const std::int64_t kNow = kMidnight + 10 * kHour;

// A file as this program writes it, with one list file whose figures are
// `file`: a request at midnight (minute 28500000) from one client.
std::string document(std::string_view file, std::string_view head = R"("format":"quorlo-traffic-stats","version":1)") {
  // `head` and `file` are pasted in as raw text, not built by a JSON library, so a case can hold a
  // repeated member or a broken value that such a library might not write.
  return "{" + std::string(head) + R"(,"saved_at":1710036000,"services":[)" +
         R"({"service":"list","figures":{"counting_since":1710000000,"last_request":1710000000,)" +
         R"("total_requests":1,"total_bytes":1},"files":{"a.txt":)" + std::string(file) + "}}]}";
}

// The parts agree with each other: minute 28500000 × 60 is 1710000000, which falls on UTC+8 day
// 19792. A day row holds the day, requests, bytes, clients, the estimate flag and the connection
// peak. Each exact client is 16 hex digits, and several are joined without a separator.
constexpr std::string_view kGoodFile =
    R"({"counting_since":1710000000,"last_request":1710000000,"total_requests":1,"total_bytes":1,)"
    R"("minutes":{"end":28500000,"counts":[1]},"days":[[19792,1,1,1,0,0]],)"
    R"("clients":{"day":19792,"exact":"00000000000000a1"}})";

// Changes the first match in the list file's part, leaving the service's own figures as they were.
// `replaced` must occur in `kGoodFile` letter for letter: if it does not, find gives npos and
// replace throws, so a stale case fails loudly instead of testing an undamaged file.
std::string with(std::string_view replaced, std::string_view by) {
  std::string file(kGoodFile);
  file.replace(file.find(replaced), replaced.size(), by);
  return document(file);
}

using StatsFileDamage = StatsFileDir;

// This is the control for the cases below: the unchanged text loads, so a refusal there comes from
// the one thing changed.
TEST_F(StatsFileDamage, FileAsWrittenLoads) {
  write_file(path(), document(kGoodFile));
  TrafficStats stats;
  ASSERT_EQ(TrafficStatsFile(dir_.path()).load(stats, kNow), std::nullopt);
  const StatsSubject file = StatsSubject::of_list_file(VisitKey("a.txt"));
  EXPECT_EQ(stats.report(file, kNow).per_day.back(), (DayFigures{kDay, 1, 1, 1, false, 0}));
  // Index 1439 is the current minute, so midnight, 600 minutes earlier, is index 839.
  EXPECT_EQ(minutes_of(stats, file, kNow)[1439 - 600], 1u);
}

TEST_F(StatsFileDamage, DamagedOrForeignFileIsKeptAsideAndTheStoreStartsEmpty) {
  // These are 257 different hashes of the right length in rising order, so the case is refused for
  // their number and not for a repeat or a bad digit. The buffer holds 16 digits and the closing
  // zero.
  std::string hashes_257;
  for (int i = 1; i <= 257; ++i) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016x", i);
    hashes_257 += hex;
  }
  // In `counts` a positive number is one minute's requests and a negative one a run of empty
  // minutes, with the last minute at `end`. So [1,-1440] covers 1441 minutes, one more than a day,
  // and [1,1] ending at 0 would begin at minute -1. The count 4294967296 is 2^32, one more than 32
  // bits hold.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "{\"format\":"},
      {"truncated", document(kGoodFile).substr(0, 200)},
      {"another program's JSON", R"({"visit_counts":{}})"},
      {"a newer version", document(kGoodFile, R"("format":"quorlo-traffic-stats","version":2)")},
      {"no version", document(kGoodFile, R"("format":"quorlo-traffic-stats")")},
      {"a member twice", document(kGoodFile, R"("format":"quorlo-traffic-stats","version":1,"version":1)")},
      {"minutes longer than a day", with("\"counts\":[1]", "\"counts\":[1,-1440]")},
      {"a minute of no requests listed", with("\"counts\":[1]", "\"counts\":[0,1]")},
      {"minutes before the first minute", with("\"end\":28500000,\"counts\":[1]", "\"end\":0,\"counts\":[1,1]")},
      {"empty minutes at the end", with("\"counts\":[1]", "\"counts\":[1,-1]")},
      {"empty minutes at the start", with("\"counts\":[1]", "\"counts\":[-1,1]")},
      {"no minutes", with("\"counts\":[1]", "\"counts\":[]")},
      {"a count too large", with("\"counts\":[1]", "\"counts\":[4294967296]")},
      {"days out of order", with("[[19792,1,1,1,0,0]]", "[[19792,1,1,1,0,0],[19791,1,1,1,0,0]]")},
      {"a day row too short", with("[[19792,1,1,1,0,0]]", "[[19792,1,1,1,0]]")},
      {"an estimate flag of 2", with("[[19792,1,1,1,0,0]]", "[[19792,1,1,1,2,0]]")},
      {"a negative total", with("\"total_requests\":1", "\"total_requests\":-1")},
      {"a fraction", with("\"total_bytes\":1", "\"total_bytes\":1.5")},
      {"clients of a day not the newest", with("\"day\":19792", "\"day\":19791")},
      {"more exact clients than a file keeps", with("00000000000000a1", hashes_257)},
      {"a client listed twice", with("00000000000000a1", "00000000000000a100000000000000a1")},
      {"a client hash not hex", with("00000000000000a1", "00000000000000g1")},
      {"a sketch too short", with("\"exact\":\"00000000000000a1\"", "\"sketch\":\"AAAA\"")},
      {"list files on a site", R"({"format":"quorlo-traffic-stats","version":1,"services":[)"
                               R"({"service":"site","site":"home","figures":{"counting_since":0,"last_request":0,)"
                               R"("total_requests":0,"total_bytes":0},"files":{}}]})"},
      {"the list service twice", R"({"format":"quorlo-traffic-stats","version":1,"services":[)"
                                 R"({"service":"list","figures":{"counting_since":0,"last_request":0,"total_requests":0,"total_bytes":0}},)"
                                 R"({"service":"list","figures":{"counting_since":0,"last_request":0,"total_requests":0,"total_bytes":0}}]})"},
  };
  for (const Case& c : cases) {
    // Removing the copy left by the round before means that a damaged file found later was made by
    // this round's load.
    std::filesystem::remove(damaged());
    write_file(path(), c.text);
    TrafficStats stats;
    TrafficStatsFile file(dir_.path());
    // A returned text is the warning and nullopt means a load without complaint, so the ASSERT
    // also guards the uses of `*warning` that follow.
    const auto warning = file.load(stats, kNow);
    ASSERT_TRUE(warning) << c.what;
    EXPECT_TRUE(warning->starts_with("访问统计文件无法使用（")) << c.what << ": " << *warning;
    EXPECT_NE(warning->find("已改名为 访问统计.json.damaged"), std::string::npos) << *warning;
    EXPECT_EQ(warning->find('\n'), std::string::npos) << *warning;
    // Nothing read before the fault may stay in the store. Several cases break near the end of the
    // text, after valid figures of the service.
    EXPECT_TRUE(stats.subjects().empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path())) << c.what;
    // The file is set aside byte for byte, so whatever it held can still be looked at or recovered
    // by hand.
    EXPECT_EQ(read_file(damaged()), c.text) << c.what;
    // The next save starts a new file, and leaves the damaged one alone.
    stats.record(kList, request(kNow, client(1)));
    // The same object that met the damage must be able to save, since the bad file has been moved
    // out of the way. A second object then reads the result back into an empty store, which proves
    // that the new file is whole.
    ASSERT_TRUE(file.save(stats, kNow)) << c.what;
    TrafficStats again;
    EXPECT_EQ(TrafficStatsFile(dir_.path()).load(again, kNow), std::nullopt) << c.what;
    EXPECT_EQ(again.report(kListSubject, kNow).total_requests, 1u) << c.what;
    EXPECT_EQ(read_file(damaged()), c.text) << c.what;
  }
}

// The row has five numbers where six are needed. The warning names the service by index, the list
// file by its key and the row by index, so the place can be found in a large file.
TEST_F(StatsFileDamage, WarningSaysWhereTheFileWentWrong) {
  write_file(path(), with("[[19792,1,1,1,0,0]]", "[[19792,1,1,1,0]]"));
  TrafficStats stats;
  const auto warning = TrafficStatsFile(dir_.path()).load(stats, kNow);
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find(R"(services[0].files["a.txt"].days[0] 不合规)"), std::string::npos) << *warning;
}

// Unlike a damaged file, a directory is not renamed, so the path stays taken and the later save
// has to refuse. The entry inside makes any replacement or removal visible.
TEST_F(StatsFileDamage, SomethingThatIsNotAFileIsNeverWrittenOver) {
  std::filesystem::create_directory(path());
  write_file(path() / "inside", "x");
  TrafficStats stats;
  TrafficStatsFile file(dir_.path());
  const auto warning = file.load(stats, kNow);
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->find("不是普通文件"), std::string::npos) << *warning;
  stats.record(kList, request(kNow, client(1)));
  const Status saved = file.save(stats, kNow);
  ASSERT_FALSE(saved);
  // This opening says that nothing was written on purpose. A write that was tried and failed
  // begins with 保存访问统计失败 instead, as the next test checks.
  EXPECT_TRUE(saved.error().starts_with("访问统计未保存：")) << saved.error();
  EXPECT_EQ(read_file(path() / "inside"), "x");
}

TEST_F(StatsFileDamage, FailedSaveSaysSoInOneLine) {
  TrafficStats stats;
  stats.record(kList, request(kNow, client(1)));
  // The folder does not exist, and saving reports that instead of creating it.
  const Status saved = TrafficStatsFile(dir_ / "no such dir").save(stats, kNow);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("保存访问统计失败：")) << saved.error();
  EXPECT_EQ(saved.error().find('\n'), std::string::npos);
}

// A file holding more than the bounds allow (one written by a build with
// larger bounds, say) is read with the least recently requested dropped.
TEST_F(StatsFileDamage, FileBeyondTheBoundsIsTrimmedWhenRead) {
  // Minutes, days and clients are left out, and the file must still load, so those members are
  // optional.
  auto subject = [](std::int64_t last_request) {
    return R"({"counting_since":1,"last_request":)" + std::to_string(last_request) +
           R"(,"total_requests":1,"total_bytes":0})";
  };
  std::string text = R"({"format":"quorlo-traffic-stats","version":1,"services":[)";
  // The list service has the oldest last request of all, 1, and is nevertheless expected to stay.
  // Its place is not up for dropping by age.
  text += R"({"service":"list","figures":)" + subject(1) + R"(,"files":{)";
  // With the list service the file names four services too many, and two list files too many.
  const std::size_t files = kMaxListFileSubjects + 2, sites = kMaxStatsServices + 3;
  for (std::size_t i = 0; i < files; ++i) {
    // The last request rises with the index, so the lowest indexes are the ones to go: f0 and f1
    // here, s0 to s3 among the sites.
    text += (i ? "," : "") + ("\"f" + std::to_string(i) + "\":") + subject(100 + static_cast<std::int64_t>(i));
  }
  text += "}}";
  for (std::size_t i = 0; i < sites; ++i) {
    text += R"(,{"service":"site","site":"s)" + std::to_string(i) + R"(","figures":)" +
            subject(100 + static_cast<std::int64_t>(i)) + "}";
  }
  text += "]}";
  write_file(path(), text);

  TrafficStats stats;
  // Trimming is not damage: the load gives no warning and the file is not set aside.
  ASSERT_EQ(TrafficStatsFile(dir_.path()).load(stats, kNow), std::nullopt);
  std::vector<StatsSubject> expected = {kListSubject};
  for (std::size_t i = 2; i < files; ++i) expected.push_back(StatsSubject::of_list_file(VisitKey("f" + std::to_string(i))));
  // Subjects come back sorted by name as text, where f10 stands before f2, so the expected list is
  // sorted the same way. The first element is skipped because the list service leads.
  std::ranges::sort(expected.begin() + 1, expected.end(), {}, &StatsSubject::file);
  std::vector<StatsSubject> kept_sites;
  // One service place belongs to the list service, which leaves kMaxStatsServices - 1 for sites.
  // The start index works out as 4.
  for (std::size_t i = sites - (kMaxStatsServices - 1); i < sites; ++i) {
    kept_sites.push_back(StatsSubject::of_service(ServiceId::site_named("s" + std::to_string(i))));
  }
  std::ranges::sort(kept_sites, {}, [](const StatsSubject& s) { return s.service.site; });
  expected.insert(expected.end(), kept_sites.begin(), kept_sites.end());
  EXPECT_EQ(stats.subjects(), expected);
}

// Every subject the bounds allow, each holding all it can: every minute of
// the day and every one of the 90 days counted, the services' exact sets
// full and the files' estimates made, every hour a connection peak.
TEST_F(StatsFileDamage, FileAtTheBoundsStaysWithinItsSize) {
  TrafficStats stats;
  // Fills one subject, or the service itself when `visit` is empty. Each loop runs from the oldest
  // moment to the newest, as real requests arrive.
  auto fill = [&](const ServiceId& service, std::optional<std::string_view> visit, std::uint32_t clients) {
    const auto shard = stats.service(service);
    for (std::int64_t d = 89; d >= 1; --d) {
      // A byte count of twelve digits makes the stored day rows long, as the size check needs.
      shard->record(request(kNow - d * kDaySeconds, client(1), 123'456'789'012, visit));
    }
    // One request a minute leaves no empty minute to be folded into a run, so each of the 1440
    // minutes takes its own number in the file.
    for (std::int64_t m = 1439; m >= 0; --m) shard->record(request(kNow - m * kMinute, client(1), 1, visit));
    // The clients are numbered from 0, so client 1 from the loops above is among them and today's
    // distinct clients number exactly `clients`. One more would push a service past its exact
    // limit and turn its set into an estimate.
    for (std::uint32_t c = 0; c < clients; ++c) shard->record(request(kNow, client(c), 1, visit));
    for (std::int64_t h = 23; h >= 0; --h) shard->connections_now(1000 + static_cast<std::uint32_t>(h), kNow - h * kHour);
  };
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < kMaxListFileSubjects; ++i) keys.push_back("分类/列表文件" + std::to_string(i) + ".txt");
  // Going 50 clients over the exact limit forces each list file to its estimate, whereas the
  // services below stop right at theirs and keep full exact sets.
  for (const std::string& key : keys) fill(kList, key, kExactClientsPerListFile + 50);
  fill(kList, std::nullopt, kExactClientsPerService);
  // Counting starts at 1 because the list service already takes one of the places.
  for (std::size_t i = 1; i < kMaxStatsServices; ++i) {
    fill(ServiceId::site_named("site" + std::to_string(i)), std::nullopt, kExactClientsPerService);
  }
  // If a subject had been dropped while filling, the size measured below would be that of a
  // smaller store and the check would mean little.
  ASSERT_EQ(stats.subjects().size(), kMaxStatsServices + kMaxListFileSubjects);

  ASSERT_TRUE(TrafficStatsFile(dir_.path()).save(stats, kNow));
  const auto size = std::filesystem::file_size(path());
  // docs/traffic_stats.md works this case out: about 3.4 MiB with counts of
  // one digit a minute, under 5 MiB with six.
  EXPECT_LE(size, 4u * 1024 * 1024) << size;
  // The full file must also load without a warning or trimming, so the limits applied when reading
  // are no tighter than those applied when recording.
  TrafficStats loaded;
  EXPECT_EQ(TrafficStatsFile(dir_.path()).load(loaded, kNow), std::nullopt);
  EXPECT_EQ(loaded.subjects().size(), kMaxStatsServices + kMaxListFileSubjects);
}

}  // namespace
}  // namespace qlws::test
