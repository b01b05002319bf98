/*
 * Checks that reconciling the site list with the web directory adds records for new directories,
 * drops records whose directory is gone and moves automatic sites off colliding ports. The fixture
 * holds the inputs: a temporary web directory, the configuration and a set of ports that count as
 * taken. A test fills them, calls reconcile() and compares the records, order included. The result
 * carries true when the configuration changed, false when it did not, and an error text on
 * failure. The probe looks only in that set, so the expected port numbers are exact.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "main/sites/reconcile_sites.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// The defaults equal the record a new directory gets, so expectations for new sites need only name
// and port.
SiteConfig site(std::string name, std::uint16_t port, PortMode mode = PortMode::Auto, bool enabled = true) {
  return SiteConfig{std::move(name), port, mode, enabled};
}

class ReconcileSites : public ::testing::Test {
 protected:
  void add_directories(std::initializer_list<std::string_view> names) {
    for (auto name : names) std::filesystem::create_directories(web_ / name);
  }

  // Runs the reconciliation with the ports in `busy_` held by other programs.
  Result<bool> reconcile() {
    return reconcile_sites(config_, web_.path(), [&](std::uint16_t p) { return !busy_.contains(p); });
  }

  // The web directory sits one level below the temporary one: it is missing until a test writes
  // into it, and there is room beside it, as for the link target `elsewhere`.
  struct WebDir {
    TempDir dir;
    std::filesystem::path path() const { return dir / "网页目录"; }
    std::filesystem::path operator/(std::string_view name) const { return dir / ("网页目录/" + std::string(name)); }
  } web_;
  AppConfig config_;
  std::set<std::uint16_t> busy_;
};

TEST_F(ReconcileSites, NewDirectoriesAreAppendedInByteOrder) {
  config_.sites = {site("zeta", 9700, PortMode::Manual, false)};
  // No two names differ only in case: on Windows they would be one directory.
  add_directories({"zeta", "c", "中文", "B", "a", " lead"});
  write_file(web_ / "file.txt", "not a site");
  write_file(web_ / "files/inside.txt", "a site with a file");
  // Ports are dealt from 9589 upwards in name order: the name with the blank (0x20) gets 9589,
  // 9590 is busy, `B` (0x42) gets 9591, and 中文, whose bytes lie above ASCII, comes last with 9595.
  // `zeta` keeps its place in front, as existing records are not sorted.
  busy_ = {9590};

  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  const std::vector<SiteConfig> expected = {
      site("zeta", 9700, PortMode::Manual, false),
      site(" lead", 9589),  // registered under its own name, blank included
      site("B", 9591),
      site("a", 9592),
      site("c", 9593),
      site("files", 9594),
      site("中文", 9595),
  };
  EXPECT_EQ(config_.sites, expected);
}

TEST_F(ReconcileSites, UnchangedInputReportsNoChange) {
  add_directories({"a", "b"});
  // Records out of name order, a manual port and a disabled site are no reason to rewrite
  // anything.
  config_.sites = {site("b", 9600, PortMode::Manual), site("a", 9589, PortMode::Auto, false)};
  const AppConfig before = config_;
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_FALSE(*changed);
  EXPECT_EQ(config_, before);
}

TEST_F(ReconcileSites, RecordsWithoutTheirDirectoryAreRemoved) {
  add_directories({"kept"});
  write_file(web_ / "file", "a file, not a directory");
  config_.sites = {site("gone", 9589), site("kept", 9590, PortMode::Manual), site("file", 9591)};
  // Visit counts are kept apart from the records: the site goes, its count stays.
  config_.visit_counts["site:gone/"] = 3;
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("kept", 9590, PortMode::Manual)});
  EXPECT_EQ(config_.visit_counts.at("site:gone/"), 3u);
}

TEST_F(ReconcileSites, AMissingWebDirectoryRemovesEverySite) {
  config_.sites = {site("a", 9589), site("b", 9590)};
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  EXPECT_TRUE(config_.sites.empty());

  // The list is empty by now, so the same missing directory is no longer a change.
  const auto again = reconcile();
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(*again);
}

TEST_F(ReconcileSites, AnUnreadableWebDirectoryFailsBeforeAnyChange) {
  // A path that exists but is no directory is an error, unlike a missing one. Treating it as empty
  // would drop every record.
  write_file(web_.path(), "a file where the directory should be");
  config_.sites = {site("a", 9589)};
  const AppConfig before = config_;
  const auto changed = reconcile();
  ASSERT_FALSE(changed);
  EXPECT_NE(changed.error().find(" (os error "), std::string::npos) << changed.error();
  EXPECT_EQ(config_, before);
}

TEST_F(ReconcileSites, InvalidFolderNamesAreNotSites) {
  // 65 characters are one over the limit for a site name but only 195 bytes in UTF-8, so a file
  // system that allows 255 bytes can still hold the directory.
  const std::string too_long = [] {
    std::string s;
    for (int i = 0; i < 65; ++i) s += "长";
    return s;
  }();
  add_directories({too_long, "ok"});
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("ok", 9589)});
}

TEST_F(ReconcileSites, ALinkToADirectoryIsNotASite) {
  add_directories({"real"});
  std::filesystem::create_directories(web_.dir / "elsewhere");
  std::string reasons;
  for (const auto kind : test::link_kinds()) {
    if (!test::links_to_directory(kind)) continue;
    const std::string why = test::make_link(kind, web_.dir / "elsewhere", web_ / "linked");
    if (why.empty()) {
      // `linked` sorts before `real`; were it taken for a site, it would get 9589 and `real` the
      // next port.
      const auto changed = reconcile();
      // The link goes before the checks, because a failing ASSERT leaves the test at once.
      test::remove_host_link(web_ / "linked");
      ASSERT_TRUE(changed) << changed.error();
      EXPECT_EQ(config_.sites, std::vector<SiteConfig>{site("real", 9589)}) << test::link_kind_name(kind);
      return;
    }
    reasons += test::link_kind_name(kind) + ": " + why + "; ";
  }
  GTEST_SKIP() << "no link to a directory can be made here: " << reasons;
}

TEST_F(ReconcileSites, CollidingPortsMoveOnlyAutomaticSites) {
  add_directories({"auto-on-list", "manual-on-list", "first", "second", "manual-dup", "auto-low", "manual-low"});
  config_.port = 9600;
  config_.sites = {
      site("auto-on-list", 9600),
      site("manual-on-list", 9600, PortMode::Manual),
      site("first", 9700),
      site("second", 9700),
      site("manual-dup", 9700, PortMode::Manual),
      site("auto-low", 80, PortMode::Auto, false),
      site("manual-low", 80, PortMode::Manual),
  };
  // Replacements are dealt in record order from 9590. `auto-on-list` leaves the list port for
  // 9590, `second` yields 9700 to the earlier `first` and gets 9591, and `auto-low`, below the
  // range, gets 9592 although it is disabled. Manual sites stay put, even on a shared or
  // out-of-range port.
  busy_ = {9589};
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_TRUE(*changed);
  const std::vector<SiteConfig> expected = {
      site("auto-on-list", 9590),
      site("manual-on-list", 9600, PortMode::Manual),  // kept, and will fail to start
      site("first", 9700),
      site("second", 9591),
      site("manual-dup", 9700, PortMode::Manual),
      site("auto-low", 9592, PortMode::Auto, false),
      site("manual-low", 80, PortMode::Manual),
  };
  EXPECT_EQ(config_.sites, expected);
}

TEST_F(ReconcileSites, AMovedSiteDoesNotTakeTheHeldPortOfALaterSite) {
  add_directories({"a", "b", "c"});
  // Only `a` has to move, as it sits on the list port 9588. The probe calls 9589 and 9590 free,
  // but later records hold them, so the search must look at the whole list and ends at 9591.
  config_.sites = {site("a", 9588), site("b", 9589, PortMode::Manual), site("c", 9590)};
  const auto changed = reconcile();
  ASSERT_TRUE(changed) << changed.error();
  const std::vector<SiteConfig> expected = {site("a", 9591), site("b", 9589, PortMode::Manual), site("c", 9590)};
  EXPECT_EQ(config_.sites, expected);
}

TEST_F(ReconcileSites, NoFreePortFailsWithTheMessage) {
  add_directories({"new"});
  for (unsigned p = 9589; p <= 9999; ++p) busy_.insert(static_cast<std::uint16_t>(p));
  const auto changed = reconcile();
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "无可用端口（范围 9589–9999 已满或均被占用）");
}

}  // namespace
}  // namespace qlws
