// Each test program's own ports (tests/support/service_ports.hpp): CTest gives
// every test program a slice of 9588–9999, and the ports it takes for its
// services and its sites stay inside, so programs running side by side never
// reach for the same port.
#include <gtest/gtest.h>

#include "platform/port_probe.hpp"
#include "sites/held_port.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {
namespace {

TEST(PortSlices, EveryCountCoversTheRangeWithoutOverlapOrGap) {
  for (unsigned count = 1; count <= 412; ++count) {
    unsigned next = 9588;
    for (unsigned index = 0; index < count; ++index) {
      const PortSlice slice = port_slice(index, count);
      ASSERT_EQ(slice.low, next) << index << "/" << count;
      ASSERT_LE(slice.low, slice.high) << index << "/" << count;
      // Equal to one port: no program is starved while another has plenty.
      const unsigned size = slice.high - slice.low + 1u;
      ASSERT_TRUE(size == 412 / count || size == 412 / count + 1) << index << "/" << count << ": " << size;
      next = slice.high + 1u;
    }
    ASSERT_EQ(next, 10000u) << count;
  }
}

TEST(PortSlices, TheEnvironmentNamesIndexAndCount) {
  struct Case {
    const char* text;
    std::optional<PortSlice> slice;
  } cases[] = {
      {"0/1", PortSlice{9588, 9999}},
      {"0/15", PortSlice{9588, 9614}},
      {"14/15", PortSlice{9972, 9999}},
      {"1/2", PortSlice{9794, 9999}},
      {"411/412", PortSlice{9999, 9999}},
      {"15/15", std::nullopt},
      {"0/0", std::nullopt},
      {"0/413", std::nullopt},
      {"3", std::nullopt},
      {"/3", std::nullopt},
      {"1/", std::nullopt},
      {"-1/3", std::nullopt},
      {"1/3x", std::nullopt},
      {" 1/3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(port_slice_from_text(c.text), c.slice) << c.text;
}

TEST(PortSlices, FreePortsStayInTheSlice) {
  const PortSlice slice = test_port_slice();
  for (int i = 0; i < 50; ++i) {
    const std::uint16_t port = free_service_port();
    ASSERT_TRUE(slice.contains(port)) << port << " of " << slice.low << "–" << slice.high;
  }
  // With every port of a slice avoided or taken there is none: never one outside.
  const PortSlice two{slice.low, static_cast<std::uint16_t>(slice.low + 1)};
  EXPECT_EQ(free_port_in(two, {two.low, two.high}), 0);
  auto held = hold_free_site_port();
  if (!held) GTEST_SKIP() << "no site port of this test program can be listened on here";
  const PortSlice one{held->port(), held->port()};
  EXPECT_EQ(free_port_in(one), 0);
  held->release();
  EXPECT_EQ(free_port_in(one), held->port());
}

// The App's probe in tests refuses every port outside the slice, free or not,
// so the sites it creates or moves stay inside too.
TEST(PortSlices, TheSiteProbeAdmitsOnlyTheSlice) {
  const PortSlice slice = test_port_slice();
  if (slice == port_slice(0, 1)) GTEST_SKIP() << "run without a slice: this program may use every port";
  const PortProbe probe = slice_port_probe();
  const auto outside = static_cast<std::uint16_t>(slice.low > 9588 ? slice.low - 1 : slice.high + 1);
  EXPECT_FALSE(probe(outside));
  const std::uint16_t inside = free_service_port();
  ASSERT_NE(inside, 0);
  EXPECT_TRUE(probe(inside));
}

}  // namespace
}  // namespace qlws::test
