/*
 * Checks that allocate_port picks the lowest site port that is not the list port, not in the used
 * set and not refused by a probe. Most cases pass a fake probe, so their results do not depend on
 * the machine. The last test leaves the probe out and holds a real listener, which exercises the
 * default one.
 */
#include <gtest/gtest.h>

#include <set>

#include "main/sites/port_allocation.hpp"
#include "main/sites/port_rules.hpp"
#include "sites/held_port.hpp"

namespace qlws {
namespace {

constexpr const char* kNoPortLeft = "无可用端口（范围 9589–9999 已满或均被占用）";

bool always_free(std::uint16_t) { return true; }

// Every port of the site range except `kept`.
std::set<std::uint16_t> all_site_ports_but(std::set<std::uint16_t> kept) {
  std::set<std::uint16_t> used;
  // The counter is wider than the port type, hence the casts; the upper bound is inclusive, so
  // 9999 is in the set unless kept.
  for (unsigned p = kFirstSitePort; p <= kServicePortHigh; ++p) {
    if (!kept.contains(static_cast<std::uint16_t>(p))) used.insert(static_cast<std::uint16_t>(p));
  }
  return used;
}

// The three reasons to skip a port combine: with list port 9590, 9589 used and 9591 busy, the
// first candidate left is 9592. A list port of 9588 lies below the range and excludes nothing.
TEST(AllocatePort, StartsAboveTheLowestServicePortAndSkipsTheListPort) {
  struct Case {
    std::uint16_t list_port;
    std::set<std::uint16_t> used;
    std::set<std::uint16_t> busy;
    std::uint16_t expected;
  } cases[] = {
      {9589, {}, {}, 9590},
      {9588, {}, {}, 9589},
      {9700, {}, {}, 9589},
      {9588, {9589, 9590}, {}, 9591},
      {9588, {9589}, {9590, 9591}, 9592},
      {9590, {9589}, {9591}, 9592},
      {9588, {}, {9589}, 9590},
  };
  for (const auto& c : cases) {
    const auto port = allocate_port(c.list_port, c.used, [&](std::uint16_t p) { return !c.busy.contains(p); });
    ASSERT_TRUE(port) << c.list_port << ": " << port.error();
    EXPECT_EQ(*port, c.expected) << c.list_port;
  }
}

TEST(AllocatePort, NothingLeftGivesTheMessage) {
  const auto all_used = allocate_port(9588, all_site_ports_but({}), always_free);
  ASSERT_FALSE(all_used);
  EXPECT_EQ(all_used.error(), kNoPortLeft);

  // The last port of the range is still a candidate, unless it is the list port.
  const auto last = allocate_port(9588, all_site_ports_but({9999}), always_free);
  ASSERT_TRUE(last) << last.error();
  EXPECT_EQ(*last, 9999);
  // The one unused port is the list port itself, so no candidate remains.
  EXPECT_FALSE(allocate_port(9999, all_site_ports_but({9999}), always_free));

  const auto all_busy = allocate_port(9588, {}, [](std::uint16_t) { return false; });
  ASSERT_FALSE(all_busy);
  EXPECT_EQ(all_busy.error(), kNoPortLeft);
}

// The listener stays open until held goes out of scope, so it still occupies the port during the
// allocation.
TEST(AllocatePort, APortAnotherProgramListensOnIsSkipped) {
  auto held = test::hold_free_site_port();
  if (!held) GTEST_SKIP() << "no site port of this test program can be listened on here";
  // Only the held port is left to choose from, so the real probe must refuse it.
  const auto port = allocate_port(9588, all_site_ports_but({held->port()}));
  ASSERT_FALSE(port) << "allocated the held port " << *port;
  EXPECT_EQ(port.error(), kNoPortLeft);
}

}  // namespace
}  // namespace qlws
