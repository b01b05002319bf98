#include <gtest/gtest.h>

#include "platform/port_probe.hpp"
#include "sites/held_port.hpp"

namespace qlws {
namespace {

TEST(PortIsFree, AListenerMakesThePortTakenUntilItCloses) {
  auto held = test::hold_free_site_port();
  if (!held) GTEST_SKIP() << "no site port of this test program can be listened on here";
  EXPECT_FALSE(port_is_free(held->port()));
  held->release();
  // Only this test could have held it a moment ago.
  EXPECT_TRUE(port_is_free(held->port()));
  EXPECT_TRUE(port_is_free(held->port())) << "the probe must close its socket";
}

}  // namespace
}  // namespace qlws
