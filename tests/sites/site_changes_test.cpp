// Deleting a site, setting its port, enabling and disabling it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "main/sites/port_allocation.hpp"
#include "main/sites/port_rules.hpp"
#include "main/sites/site_registry.hpp"
#include "sites/file_faults.hpp"
#include "sites/held_port.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

SiteConfig site(std::string name, std::uint16_t port, PortMode mode = PortMode::Auto, bool enabled = true) {
  return SiteConfig{std::move(name), port, mode, enabled};
}

// Runs delete_site() on a real tree. web() only names a path; the directories come into being when
// a test writes a file below it.
class DeleteSite : public ::testing::Test {
 protected:
  std::filesystem::path web() const { return dir_ / "web"; }
  TempDir dir_;
  AppConfig config_;
};

TEST_F(DeleteSite, RemovesTheTreeAndEveryRecordOfTheName) {
  write_file(web() / "blog/index.html", "page");
  write_file(web() / "blog/css/deep/a.css", "css");
  write_file(web() / "other/index.html", "other");
  // Two records share the name `blog`; both must go, not just the first one found.
  config_.sites = {site("blog", 9589), site("other", 9590), site("blog", 9591)};
  ASSERT_TRUE(delete_site(config_, web(), "blog"));
  EXPECT_FALSE(std::filesystem::exists(web() / "blog"));
  EXPECT_EQ(read_file(web() / "other/index.html"), "other");
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("other", 9590)});
}

TEST_F(DeleteSite, APlainFileOfTheNameStaysAndNothingAtAllIsFine) {
  write_file(web() / "blog", "a file named like the site");
  config_.sites = {site("blog", 9589)};
  ASSERT_TRUE(delete_site(config_, web(), "blog"));
  EXPECT_EQ(read_file(web() / "blog"), "a file named like the site");
  EXPECT_TRUE(config_.sites.empty());

  // Neither a record nor a directory exists for this name, and deleting it still succeeds.
  ASSERT_TRUE(delete_site(config_, web(), "never-was"));
  EXPECT_TRUE(config_.sites.empty());
}

TEST_F(DeleteSite, ANameOutsideTheWebDirectoryTouchesNothingOnDisk) {
  write_file(web() / "a/index.html", "page");
  write_file(dir_ / "beside.txt", "beside the web directory");
  // Joined to the web directory, `..` would mean its parent and `a/..` the web directory itself,
  // so deleting either tree would take far more than one site. Such names lose their record only.
  config_.sites = {site("..", 9589), site("a/..", 9590), site("a", 9591)};
  for (const char* name : {"..", "a/.."}) ASSERT_TRUE(delete_site(config_, web(), name)) << name;
  EXPECT_EQ(read_file(dir_ / "beside.txt"), "beside the web directory");
  EXPECT_EQ(read_file(web() / "a/index.html"), "page");
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("a", 9591)});
}

TEST_F(DeleteSite, ADirectoryThatCannotBeDeletedKeepsTheRecords) {
  write_file(web() / "blog/index.html", "page");
  write_file(web() / "blog/sub/held.txt", "held");
  config_.sites = {site("blog", 9589)};
  // While the file is pinned the tree cannot be removed completely. The pin is local to the test
  // body, so it is released before the fixture's temporary directory is destroyed.
  test::PinnedFile pinned(web() / "blog/sub/held.txt");
  if (!pinned.failure().empty()) GTEST_SKIP() << "the file cannot be pinned: " << pinned.failure();
  const Status deleted = delete_site(config_, web(), "blog");
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(deleted.error().starts_with("删除目录失败：")) << deleted.error();
  EXPECT_NE(deleted.error().find(" (os error "), std::string::npos) << deleted.error();
  // The directory is dealt with before the records, so after a failure the site is still listed
  // and the deletion can be tried again.
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("blog", 9589)});
  EXPECT_EQ(read_file(web() / "blog/sub/held.txt"), "held");
}

// Gives set_site_port() two sites and a probe that reports only the ports in `busy_` as taken. `b`
// is disabled, which shows that its port still counts as occupied and that a port change leaves
// the flag alone.
class SetSitePort : public ::testing::Test {
 protected:
  void SetUp() override { config_.sites = {site("a", 9589), site("b", 9590, PortMode::Auto, false)}; }
  Status set_port(std::string_view name, std::uint16_t port) {
    return set_site_port(config_, name, port, [&](std::uint16_t p) { return !busy_.contains(p); });
  }
  AppConfig config_;  // list port 9588
  std::set<std::uint16_t> busy_{9600};
};

// The order is range, list port, other sites, other programs, and last whether the site exists.
// The rows with `missing` prove the last step: that name gets the port's error for 9587, 9588,
// 9590 and 9600, and only the acceptable 9601 brings out the message about the site.
TEST_F(SetSitePort, ChecksComeInTheirOrder) {
  constexpr const char* kRange = "端口必须在 9588–9999 之间（避开系统敏感端口）";
  struct Case {
    const char* name;
    std::uint16_t port;
    const char* error;
  } cases[] = {
      {"a", 80, kRange},
      {"a", 10000, kRange},
      {"a", 0, kRange},
      {"missing", 9587, kRange},
      {"a", 9588, "不能与列表监听端口相同"},
      {"missing", 9588, "不能与列表监听端口相同"},
      {"a", 9590, "端口 9590 已被其他站点占用"},
      {"missing", 9590, "端口 9590 已被其他站点占用"},
      {"a", 9600, "端口 9600 已被其他程序占用"},
      {"missing", 9600, "端口 9600 已被其他程序占用"},
      {"missing", 9601, "站点不存在"},
  };
  const AppConfig before = config_;
  for (const auto& c : cases) {
    const Status set = set_port(c.name, c.port);
    ASSERT_FALSE(set) << c.name << " " << c.port;
    EXPECT_EQ(set.error(), c.error) << c.name << " " << c.port;
  }
  // A refused port must leave the configuration as it was, port mode included.
  EXPECT_EQ(config_, before);
}

TEST_F(SetSitePort, SuccessMakesThePortManual) {
  // 9999 is the upper end of the range and still allowed.
  ASSERT_TRUE(set_port("b", 9999));
  EXPECT_EQ(config_.sites, (std::vector<SiteConfig>{site("a", 9589), site("b", 9999, PortMode::Manual, false)}));
  // Its own current port is not "another site's".
  ASSERT_TRUE(set_port("a", 9589));
  // The number is the same as before, yet choosing it turns the automatic port into a manual one.
  EXPECT_EQ(config_.sites.front(), site("a", 9589, PortMode::Manual));
}

TEST_F(SetSitePort, ARunningSitesOwnPortIsTakenAndAStoppedOnesIsNot) {
  auto running = test::hold_free_site_port();
  if (!running) GTEST_SKIP() << "no site port of this test program can be listened on here";
  const std::uint16_t port = running->port();
  config_.sites = {site("a", port)};
  // Without a probe argument the function uses its default, which sees the real listener. The
  // check against other sites skips the site's own record, but the probe cannot tell whose
  // listener it met, so a running site is refused its own port.
  const Status while_running = set_site_port(config_, "a", port);
  ASSERT_FALSE(while_running);
  EXPECT_EQ(while_running.error(), "端口 " + std::to_string(port) + " 已被其他程序占用");
  EXPECT_EQ(config_.sites.front(), site("a", port));

  // Once the listener is closed, the same call with the same port succeeds.
  running->release();
  const Status stopped = set_site_port(config_, "a", port);
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(config_.sites.front(), site("a", port, PortMode::Manual));
}

TEST(SetSiteEnabled, ChangesTheFlagOfAnExistingSite) {
  AppConfig config;
  config.sites = {site("a", 9589), site("b", 9590)};
  ASSERT_TRUE(set_site_enabled(config, "b", false));
  // Only the flag changes; port and port mode stay, so enabling the site again restores the
  // earlier record.
  EXPECT_EQ(config.sites, (std::vector<SiteConfig>{site("a", 9589), site("b", 9590, PortMode::Auto, false)}));
  ASSERT_TRUE(set_site_enabled(config, "b", true));
  EXPECT_TRUE(config.sites.back().enabled);

  const Status missing = set_site_enabled(config, "c", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "站点不存在");
}

}  // namespace
}  // namespace qlws
