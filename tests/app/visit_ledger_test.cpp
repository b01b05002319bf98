// The visit ledger alone: the key of a visit, when unsaved counts are due,
// and what a run of failed saves tells.
#include <gtest/gtest.h>

#include "main/app/visits/visit_ledger.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;

TEST(VisitLedger, CountsUnderTheOneKeyRule) {
  VisitLedger ledger(10s, [] { return std::chrono::steady_clock::time_point{}; });
  AppConfig counts;
  EXPECT_EQ(ledger.count(counts, ServiceId::list(), "南区\\a.txt", 2).first.text(), "南区/a.txt");
  EXPECT_EQ(ledger.count(counts, ServiceId::list(), "南区/a.txt", 1).second, 3u);
  EXPECT_EQ(ledger.count(counts, ServiceId::site_named("home"), "img\\a.png", 1).first.text(), "site:home/img/a.png");
  EXPECT_EQ(counts.site_visit_total("home"), 1u);
}

TEST(VisitLedger, IsDueOnceTheIntervalHasPassedSinceTheLastSave) {
  std::chrono::steady_clock::time_point now{};
  VisitLedger ledger(10s, [&] { return now; });
  AppConfig counts;
  EXPECT_FALSE(ledger.save_due());  // nothing to save
  ledger.count(counts, ServiceId::list(), "a.txt", 1);
  EXPECT_TRUE(ledger.save_due());  // never saved
  ledger.saving();
  EXPECT_FALSE(ledger.saved());
  ledger.count(counts, ServiceId::list(), "a.txt", 1);
  now += 9s;
  EXPECT_FALSE(ledger.save_due());
  now += 1s;
  EXPECT_TRUE(ledger.save_due());
}

TEST(VisitLedger, ARunOfFailuresIsToldOnceAndSoAreItsEndAndTheLoss) {
  VisitLedger ledger(10s, [] { return std::chrono::steady_clock::time_point{}; });
  AppConfig counts;
  ledger.count(counts, ServiceId::list(), "a.txt", 3);
  const auto first = ledger.save_failed("磁盘已满", false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->level, LogLevel::Warning);
  EXPECT_EQ(first->text, "保存访问计数失败：磁盘已满（3 次访问的计数暂存在内存中，稍后重试）");
  EXPECT_FALSE(ledger.save_failed("磁盘已满", false));
  const auto back = ledger.saved();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, "访问计数已重新保存成功");
  EXPECT_FALSE(ledger.saved());

  ledger.count(counts, ServiceId::list(), "a.txt", 1);
  const auto lost = ledger.save_failed("磁盘已满", true);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->text, "保存访问计数失败：磁盘已满（1 次访问的计数未能保存，退出后将丢失）");
  EXPECT_EQ(ledger.loss(), lost->text);
  EXPECT_FALSE(ledger.save_failed("磁盘已满", true));
}

}  // namespace
}  // namespace qlws
