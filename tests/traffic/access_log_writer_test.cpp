// The writer's rules without its thread: day files, appending, one warning
// per failure, the wait before the next try, the recovery line, and the
// removal of expired days at start and when the day changes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "main/traffic/access_log/access_log_writer.hpp"
#include "support/temp_dir.hpp"
#include "traffic/blocked_folder.hpp"

namespace qlws {
namespace {

using test::blocked_folder;
using test::read_file;
using test::TempDir;
using test::unblock;
using test::write_file;

// Drives an AccessLogWriter by hand, with the time and the running total of dropped records passed
// into each write. Lines wait in a PendingLines, which groups them into runs by day; write()
// appends the runs to their day files and takes out what got in, so whatever is left afterwards is
// what the next try must write. A caller asks may_write() before trying again after a failure.
// Messages go to a callback that stores them in the fixture, where the tests count and read them.
constexpr std::int64_t kNoon = 1798952944;  // 2027-01-03 13:09 in UTC+8
constexpr std::int64_t kToday = 20821;      // its day

struct Report {
  LogLevel level;
  std::string text;
};

class AccessLogWriterTest : public ::testing::Test {
 protected:
  AccessLogWriter make_writer(const std::filesystem::path& folder, int days = 30) {
    // The callback holds the fixture's address and fills reports_ without a lock, which is enough
    // because the writer calls it on the test's own thread. The final 30 is the wait in seconds
    // between tries.
    return AccessLogWriter(folder, days, [this](LogLevel level, std::string text) {
      reports_.push_back({level, std::move(text)});
    }, 30);
  }
  // Reads folder_ at the time of the call, so a test that wants the blocked folder must set
  // folder_ before it makes its writer or asks for a path.
  std::filesystem::path day_file(std::int64_t day) const {
    return folder_ / path_from_utf8(access_log_file_name(day));
  }
  // Must stay declared before folder_, whose initializer uses it.
  TempDir dir_;
  std::filesystem::path folder_ = dir_ / "访问日志";
  std::vector<Report> reports_;
};

TEST(PendingLines, RunsFollowTheDaysAndSurviveAPartialConsume) {
  PendingLines lines;
  lines.add(1, "a1\n");
  lines.add(1, "a2\n");
  lines.add(2, "b1\n");
  lines.add(1, "a3\n");
  ASSERT_EQ(lines.runs().size(), 3u);
  // A run's end is an offset into the whole text, not a length: two lines of three bytes end at 6,
  // and the next two runs at 9 and 12.
  EXPECT_EQ(lines.runs()[0].end, 6u);

  // A write may stop in the middle of a line. Each end moves down by 4, from 6, 9, 12 to 2, 5, 8,
  // and the first run keeps its day, so the rest of the line still goes to the same file.
  lines.consume(4);  // "a1\na" is in the file
  EXPECT_EQ(lines.text(), "2\nb1\na3\n");
  ASSERT_EQ(lines.runs().size(), 3u);
  EXPECT_EQ(lines.runs()[0].day, 1);
  EXPECT_EQ(lines.runs()[0].end, 2u);

  lines.consume(5);  // the rest of day 1's first run and all of day 2's
  EXPECT_EQ(lines.text(), "a3\n");
  ASSERT_EQ(lines.runs().size(), 1u);
  EXPECT_EQ(lines.runs()[0].day, 1);

  PendingLines later;
  later.add(1, "a4\n");
  later.add(3, "c1\n");
  // Appending shifts the ends of the added runs by the 3 bytes already there. The first added run
  // has the same day as the last one held, so the two merge and end at 6; day 3 ends at 9.
  lines.add(later);
  EXPECT_EQ(lines.text(), "a3\na4\nc1\n");
  ASSERT_EQ(lines.runs().size(), 2u);  // the two runs of day 1 joined
  EXPECT_EQ(lines.runs()[0].end, 6u);
  EXPECT_EQ(lines.runs()[1].end, 9u);
}

TEST_F(AccessLogWriterTest, LinesGoToTheFileOfTheirOwnDay) {
  auto writer = make_writer(folder_);
  PendingLines lines;
  lines.add(kToday - 1, "late yesterday 1\n");
  lines.add(kToday, "today 1\n");
  lines.add(kToday - 1, "late yesterday 2\n");  // another serving thread's, just before midnight
  lines.add(kToday, "today 2\n");
  // The file is chosen by the day given with each line, not by the time of the write, and lines of
  // one day keep their order although the other day's stand between them.
  writer.write(lines, kNoon, 0);

  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(read_file(day_file(kToday - 1)), "late yesterday 1\nlate yesterday 2\n");
  EXPECT_EQ(read_file(day_file(kToday)), "today 1\ntoday 2\n");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(AccessLogWriterTest, ARestartContinuesTheDaysFile) {
  write_file(day_file(kToday), "written by the run before\n");
  {
    auto writer = make_writer(folder_);
    PendingLines lines;
    lines.add(kToday, "first\n");
    writer.write(lines, kNoon, 0);
  }
  auto again = make_writer(folder_);
  PendingLines lines;
  lines.add(kToday, "second\n");
  again.write(lines, kNoon + 60, 0);
  EXPECT_EQ(read_file(day_file(kToday)), "written by the run before\nfirst\nsecond\n");
}

TEST_F(AccessLogWriterTest, AFailureWarnsOnceWaitsAndRecoversWithEverythingKept) {
  folder_ = blocked_folder(dir_);
  auto writer = make_writer(folder_);
  PendingLines lines;
  lines.add(kToday, "kept 1\n");
  lines.add(kToday, "kept 2\n");

  writer.write(lines, kNoon, 0);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].level, LogLevel::Warning);
  EXPECT_TRUE(reports_[0].text.starts_with("写入访问日志失败：")) << reports_[0].text;
  EXPECT_TRUE(reports_[0].text.ends_with("（稍后重试，服务不受影响）")) << reports_[0].text;
  EXPECT_NE(reports_[0].text.find("os error"), std::string::npos) << reports_[0].text;
  // The system's error text must not bring a line break into the message.
  EXPECT_EQ(reports_[0].text.find('\n'), std::string::npos);
  // A failed write leaves the lines untouched in the caller's buffer, which is what makes the
  // retry complete.
  EXPECT_EQ(lines.text(), "kept 1\nkept 2\n");
  EXPECT_TRUE(writer.failing());

  EXPECT_FALSE(writer.may_write(kNoon + 29));
  EXPECT_TRUE(writer.may_write(kNoon + 30));
  lines.add(kToday, "kept 3\n");
  writer.write(lines, kNoon + 30, 2);  // fails again: no second warning
  EXPECT_EQ(reports_.size(), 1u);
  // The try at +30 failed, so the next one is due at +60; counted from the first failure, +59
  // would already be allowed.
  EXPECT_FALSE(writer.may_write(kNoon + 59));  // the wait counts from the latest try

  unblock(folder_);
  ASSERT_TRUE(writer.may_write(kNoon + 60));
  // The total stood at 0 when the failure began and is 5 now, so the recovery line reports 5. The
  // 2 passed in between is part of that total and is not added to it.
  writer.write(lines, kNoon + 60, 5);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(read_file(day_file(kToday)), "kept 1\nkept 2\nkept 3\n");
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].level, LogLevel::Info);
  EXPECT_EQ(reports_[1].text, "访问日志已恢复写入（期间略去 5 条记录）");
  EXPECT_FALSE(writer.failing());

  lines.add(kToday, "kept 4\n");
  // The total is still 5 and those were already reported, so this write says nothing.
  writer.write(lines, kNoon + 61, 5);
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_EQ(read_file(day_file(kToday)), "kept 1\nkept 2\nkept 3\nkept 4\n");
}

TEST_F(AccessLogWriterTest, RecoveryWithoutDropsSaysOnlyThatItWorksAgain) {
  folder_ = blocked_folder(dir_);
  auto writer = make_writer(folder_);
  PendingLines lines;
  lines.add(kToday, "line\n");
  writer.write(lines, kNoon, 7);  // 7 dropped before the failure began
  unblock(folder_);
  // 7 - 7 leaves no drops during the failure, so the message has no count.
  writer.write(lines, kNoon + 30, 7);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].level, LogLevel::Info);
  EXPECT_EQ(reports_[1].text, "访问日志已恢复写入");
  // The drops from before are not lost from the reports: the next write says them.
  lines.add(kToday, "line\n");
  // This comes one second after the recovery line, so that line does not start the interval that
  // holds back messages about drops.
  writer.write(lines, kNoon + 31, 7);
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[2].text, "访问日志积压超过上限，略去 7 条记录");
}

TEST_F(AccessLogWriterTest, AClockSetBackEndsTheWait) {
  folder_ = blocked_folder(dir_);
  auto writer = make_writer(folder_);
  PendingLines lines;
  lines.add(kToday, "line\n");
  writer.write(lines, kNoon, 0);
  EXPECT_FALSE(writer.may_write(kNoon + 1));
  // A time before the last try cannot be measured against the wait. Waiting for kNoon + 30 from
  // here would hold the lines back for 3630 seconds.
  EXPECT_TRUE(writer.may_write(kNoon - 3600));
}

TEST_F(AccessLogWriterTest, AFailureInOneDaysFileKeepsOnlyWhatDidNotGetIn) {
  auto writer = make_writer(folder_);
  // A directory where today's file would be: yesterday's file can be
  // written, today's cannot.
  std::filesystem::create_directories(day_file(kToday));
  PendingLines lines;
  lines.add(kToday - 1, "yesterday\n");
  lines.add(kToday, "today\n");
  writer.write(lines, kNoon, 0);
  EXPECT_EQ(reports_.size(), 1u);
  // Yesterday's run comes first and is taken out once written; the failure then keeps just
  // today's. Left in, yesterday's line would be written twice by the retry.
  EXPECT_EQ(lines.text(), "today\n");
  EXPECT_NE(reports_[0].text.find(access_log_file_name(kToday)), std::string::npos) << reports_[0].text;

  std::filesystem::remove(day_file(kToday));
  writer.write(lines, kNoon + 30, 0);
  EXPECT_EQ(read_file(day_file(kToday - 1)), "yesterday\n");  // not written twice
  EXPECT_EQ(read_file(day_file(kToday)), "today\n");
}

TEST_F(AccessLogWriterTest, DropsWhileWritingWorksAreSaidAtMostOncePerInterval) {
  auto writer = make_writer(folder_);
  PendingLines lines;
  auto write_at = [&](std::int64_t now, std::uint64_t dropped) {
    lines.add(kToday, "line\n");
    writer.write(lines, now, dropped);
  };
  write_at(kNoon, 3);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].level, LogLevel::Warning);
  EXPECT_EQ(reports_[0].text, "访问日志积压超过上限，略去 3 条记录");
  // The two new drops stay unsaid, not forgotten: at +30 the message counts from the last total
  // reported, 5 - 3 = 2.
  write_at(kNoon + 1, 5);
  EXPECT_EQ(reports_.size(), 1u);
  write_at(kNoon + 30, 5);
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[1].text, "访问日志积压超过上限，略去 2 条记录");
  // The interval has passed again, but the total has not grown, so there is nothing to say.
  write_at(kNoon + 90, 5);
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(AccessLogWriterTest, ExpiredDaysGoAtTheFirstCallAndWhenTheDayChanges) {
  write_file(day_file(kToday - 30), "expired at start\n");
  write_file(day_file(kToday - 29), "kept today, expired tomorrow\n");
  write_file(day_file(kToday), "today\n");
  auto writer = make_writer(folder_);

  writer.keep_days(kNoon);
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday - 30)));
  EXPECT_TRUE(std::filesystem::exists(day_file(kToday - 29)));

  // The same day again does not look at the folder: a file put back stays.
  write_file(day_file(kToday - 30), "put back\n");
  writer.keep_days(kNoon + 3600);
  EXPECT_TRUE(std::filesystem::exists(day_file(kToday - 30)));

  // Today is now kToday + 1, so files up to kToday - 29 are expired: the one put back goes,
  // together with the one that was kept yesterday.
  writer.keep_days(kNoon + 86400);
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday - 30)));
  EXPECT_FALSE(std::filesystem::exists(day_file(kToday - 29)));
  EXPECT_TRUE(std::filesystem::exists(day_file(kToday)));
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace qlws
