// The access log with its writer thread: what is added reaches the day
// files (at a flush, past the size, at the stop), a log of 0 days writes
// nothing, a failing disk neither blocks nor grows the adding past the
// bound, and lines from many threads each appear exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_log.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"
#include "traffic/blocked_folder.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::blocked_folder;
using test::read_file;
using test::TempDir;
using test::unblock;
using test::wait_until;
using test::write_file;

constexpr std::int64_t kNoon = 1798952944;  // 2027-01-03 13:09 in UTC+8
constexpr std::int64_t kToday = 20821;

struct Report {
  LogLevel level;
  std::string text;
};

class AccessLogTest : public ::testing::Test {
 protected:
  // Writes only when asked (flush, stop) or past the size, and on the test's clock.
  AccessLogOptions options(const std::filesystem::path& folder) {
    AccessLogOptions o;
    o.folder = folder;
    o.report = [this](LogLevel level, std::string text) {
      std::lock_guard lock(reports_mutex_);
      reports_.push_back({level, std::move(text)});
    };
    o.clock = [this] { return clock_.load(); };
    o.write_interval = std::chrono::hours(1);
    return o;
  }
  std::vector<Report> reports() {
    std::lock_guard lock(reports_mutex_);
    return reports_;
  }
  std::filesystem::path day_file(std::int64_t day) const {
    return folder_ / path_from_utf8(access_log_file_name(day));
  }

  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "访问日志";
  std::atomic<std::int64_t> clock_{kNoon};
  std::mutex reports_mutex_;
  std::vector<Report> reports_;
};

std::string numbered(int n) { return "line " + std::to_string(n) + "\n"; }

TEST_F(AccessLogTest, FlushAndStopWriteWhatWasAdded) {
  AccessLog log(options(folder_));
  ASSERT_TRUE(log.enabled());
  log.add(kNoon, numbered(1));
  log.add(kNoon - 86400, numbered(2));  // a record of yesterday goes to yesterday's file
  log.flush();
  EXPECT_EQ(read_file(day_file(kToday)), numbered(1));
  EXPECT_EQ(read_file(day_file(kToday - 1)), numbered(2));

  log.add(kNoon, numbered(3));
  log.stop();
  EXPECT_EQ(read_file(day_file(kToday)), numbered(1) + numbered(3));
  log.add(kNoon, numbered(4));  // after the stop: dropped, counted
  EXPECT_EQ(log.dropped(), 1u);
  log.stop();
  EXPECT_EQ(read_file(day_file(kToday)), numbered(1) + numbered(3));
  EXPECT_TRUE(reports().empty());
}

TEST_F(AccessLogTest, PassingTheSizeWakesTheWriter) {
  auto o = options(folder_);
  o.write_threshold = 1000;
  AccessLog log(std::move(o));
  const std::string line(99, 'x');
  for (int i = 0; i < 9; ++i) log.add(kNoon, line + "\n");  // 900 bytes: below
  log.add(kNoon, line + "\n");
  // No flush: the hour's interval is far off, only the size can have woken it.
  EXPECT_TRUE(wait_until([&] { return read_file(day_file(kToday)).size() == 1000; }, 20s));
}

TEST_F(AccessLogTest, ARestartAppendsToTheDaysFile) {
  {
    AccessLog log(options(folder_));
    log.add(kNoon, numbered(1));
  }
  AccessLog log(options(folder_));
  log.add(kNoon + 5, numbered(2));
  log.stop();
  EXPECT_EQ(read_file(day_file(kToday)), numbered(1) + numbered(2));
}

TEST_F(AccessLogTest, ZeroDaysWritesAndRemovesNothing) {
  write_file(day_file(kToday - 400), "an old file of an earlier run\n");
  auto o = options(folder_);
  o.days = 0;
  AccessLog log(std::move(o));
  EXPECT_FALSE(log.enabled());
  log.add(kNoon, numbered(1));
  log.flush();
  log.stop();
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday)));
  EXPECT_TRUE(std::filesystem::exists(day_file(kToday - 400)));

  TempDir other;
  auto never = options(other / "访问日志");
  never.days = 0;
  AccessLog off(std::move(never));
  off.add(kNoon, numbered(1));
  off.stop();
  EXPECT_FALSE(std::filesystem::exists(other / "访问日志"));
}

TEST_F(AccessLogTest, ExpiredDaysGoAtStartAndWhenTheClockReachesANewDay) {
  write_file(day_file(kToday - 30), "expired\n");
  write_file(day_file(kToday - 29), "expires tomorrow\n");
  write_file(folder_ / "notes.txt", "the operator's\n");
  AccessLog log(options(folder_));
  log.flush();
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday - 30)));
  EXPECT_TRUE(std::filesystem::exists(day_file(kToday - 29)));

  clock_ += 86400;
  log.flush();
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday - 29)));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "notes.txt"));
}

// The folder's parent is a regular file: nothing can be made there, even
// by root, until the test puts a directory in its place.
class FailingDiskTest : public AccessLogTest {
 protected:
  FailingDiskTest() { folder_ = blocked_folder(dir_); }
};

TEST_F(FailingDiskTest, WarnsOnceKeepsTheBoundAndWritesEverythingKeptOnceItWorks) {
  const std::size_t line_size = numbered(10).size();
  auto o = options(folder_);
  o.pending_limit = 10 * line_size;
  AccessLog log(std::move(o));

  for (int i = 10; i < 16; ++i) log.add(kNoon, numbered(i));
  log.flush();  // the writer now holds six lines it cannot write
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].level, LogLevel::Warning);
  EXPECT_TRUE(reports()[0].text.starts_with("写入访问日志失败：")) << reports()[0].text;

  // What the writer holds counts against the bound: four more fit.
  for (int i = 16; i < 30; ++i) log.add(kNoon, numbered(i));
  EXPECT_EQ(log.dropped(), 10u);
  clock_ += 30;
  log.flush();  // tries again and fails again
  EXPECT_EQ(reports().size(), 1u);  // no warning for a later failure

  unblock(folder_);
  clock_ += 29;
  log.flush();  // still inside the wait: nothing tried
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday)));

  clock_ += 1;
  log.flush();
  std::string expected;
  for (int i = 10; i < 20; ++i) expected += numbered(i);
  EXPECT_EQ(read_file(day_file(kToday)), expected);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1].level, LogLevel::Info);
  EXPECT_EQ(reports()[1].text, "访问日志已恢复写入（期间略去 10 条记录）");
}

TEST_F(FailingDiskTest, AddingGoesOnWhileTheWriterIsStuck) {
  // The report runs on the writer thread in the middle of its round: held
  // there, it stands for a write that takes a very long time.
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto o = options(folder_);
  o.pending_limit = 100 * numbered(1000).size();
  std::atomic<bool> first{true};
  o.report = [&, released](LogLevel, std::string) {
    if (!first.exchange(false)) return;  // the recovery line at the stop
    entered.set_value();
    released.wait();
  };
  AccessLog log(std::move(o));
  log.add(kNoon, numbered(0));
  std::thread flusher([&] { log.flush(); });
  entered.get_future().wait();

  // Were adding to wait for the writer, this would never return (and the
  // test program would run into its time limit).
  for (int i = 1000; i < 1200; ++i) log.add(kNoon, numbered(i));
  EXPECT_EQ(log.dropped(), 101u);  // 99 fit beside the line the writer holds

  release.set_value();
  flusher.join();
  unblock(folder_);
  clock_ += 30;
  log.stop();  // the stop tries once more, whatever the wait
  std::string expected = numbered(0);
  for (int i = 1000; i < 1099; ++i) expected += numbered(i);
  EXPECT_EQ(read_file(day_file(kToday)), expected);
}

TEST_F(AccessLogTest, LinesFromManyThreadsEachAppearOnceInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;
  auto o = options(folder_);
  o.write_threshold = 4096;  // many rounds while the threads add
  o.write_interval = 1ms;
  AccessLog log(std::move(o));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) {
        // Two days interleaved, as around midnight.
        const std::int64_t when = i % 2 == 0 ? kNoon : kNoon - 86400;
        log.add(when, "thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
      }
    });
  }
  for (auto& thread : threads) thread.join();
  log.stop();
  EXPECT_EQ(log.dropped(), 0u);

  for (const std::int64_t day : {kToday, kToday - 1}) {
    std::istringstream file(read_file(day_file(day)));
    std::map<int, int> next;  // per thread: the next line number it must show
    for (int t = 0; t < kThreads; ++t) next[t] = day == kToday ? 0 : 1;
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
      int t = -1, i = -1;
      ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
      ASSERT_EQ(i, next[t]) << "thread " << t << " in the file of day " << day;
      next[t] += 2;
      ++count;
    }
    EXPECT_EQ(count, kThreads * kLines / 2) << day;
  }
}

}  // namespace
}  // namespace qlws
