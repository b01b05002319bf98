// The services part of the App alone: which runs, under which serial, and
// what a second start, a restart of the list service and a stop do.
#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "main/app/services/running_services.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

TEST(RunningServices, TellWhichRunUnderWhichSerial) {
  TempDir dir;
  write_file(dir / "列表/a.txt", "a");
  write_file(dir / "网页/home/index.html", "home");
  Channel<ServiceEvent> events;
  RunningServices services({dir / "列表", dir / "网页", {}, events.sender(), {}});
  const std::uint16_t list_port = free_service_port();
  const std::uint16_t site_port = free_service_port({list_port});
  const std::uint16_t other_port = free_service_port({list_port, site_port});

  ASSERT_TRUE(services.start_list(list_port));
  ASSERT_TRUE(services.start_site("home", site_port));
  const auto first = services.serial_of(ServiceId::list());
  ASSERT_TRUE(first);
  EXPECT_EQ(http_get(site_port, "/").body, "home");
  // A second start of a running site changes nothing; the list service
  // started on another port is a new run, in place of the old one.
  const auto site_serial = services.serial_of(ServiceId::site_named("home"));
  EXPECT_TRUE(services.start_site("home", site_port));
  EXPECT_EQ(services.serial_of(ServiceId::site_named("home")), site_serial);
  ASSERT_TRUE(services.start_list(other_port));
  EXPECT_FALSE(services.runs_now(ServiceId::list(), *first));
  EXPECT_TRUE(services.runs_now(ServiceId::list(), *services.serial_of(ServiceId::list())));
  EXPECT_EQ(http_get(other_port, "/a.txt").body, "a");
  EXPECT_EQ(http_get(list_port, "/a.txt").status, 0);
  EXPECT_EQ(services.running().sites, std::vector<std::string>{"home"});

  EXPECT_TRUE(services.stop_all());
  EXPECT_FALSE(services.stop_all());
  EXPECT_FALSE(services.site_running("home"));
  EXPECT_EQ(http_get(site_port, "/").status, 0);
}

}  // namespace
}  // namespace qlws::test
