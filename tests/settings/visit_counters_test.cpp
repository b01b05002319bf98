// The visit counters and the cloud login fields of AppConfig.
#include <gtest/gtest.h>

#include "settings/app_config.hpp"

namespace qlws {
namespace {

using Counts = std::map<std::string, std::uint64_t>;
// The largest std::uint64_t value, so one more visit would wrap to 0; the cases near it check that
// counting stops there.
constexpr std::uint64_t kMax = 18446744073709551615ull;

// Keys are normalised before the lookup: "sub\a.txt" raises the existing "sub/a.txt" from 1 to 2
// instead of starting a second counter. Comparing the whole map, not just the returned count,
// catches such stray entries.
TEST(VisitCounters, RecordVisit) {
  struct Case {
    Counts before;
    const char* key;
    std::uint64_t returned;
    Counts after;
  } cases[] = {
      {{}, "a.txt", 1, {{"a.txt", 1}}},
      {{{"a.txt", 41}}, "a.txt", 42, {{"a.txt", 42}}},
      {{{"sub/a.txt", 1}}, "sub\\a.txt", 2, {{"sub/a.txt", 2}}},
      {{}, "site:blog\\img\\x.png", 1, {{"site:blog/img/x.png", 1}}},
      {{{"a.txt", kMax - 1}}, "a.txt", kMax, {{"a.txt", kMax}}},
      {{{"a.txt", kMax}}, "a.txt", kMax, {{"a.txt", kMax}}},
  };
  for (const auto& c : cases) {
    AppConfig config;
    config.visit_counts = c.before;
    EXPECT_EQ(config.record_visit(VisitKey(c.key)), c.returned) << c.key;
    EXPECT_EQ(config.visit_counts, c.after) << c.key;
  }
}

// Each count is a different power of two, so a total shows exactly which keys went into it. For
// "blog", 15 = 1+2+4+8: the bare "site:blog" plus everything under "site:blog/". A match on the
// prefix "site:blog" without the slash would also pull in 16 and 32 from "site:blog2".
TEST(VisitCounters, SiteTotalCountsOnlyThatSite) {
  AppConfig config;
  config.visit_counts = {{"site:blog/", 1},       {"site:blog/index.html", 2},
                         {"site:blog/a/b.css", 4}, {"site:blog", 8},
                         {"site:blog2/", 16},      {"site:blog2", 32},
                         {"site:blo/", 64},        {"blog/x", 128}};
  EXPECT_EQ(config.site_visit_total("blog"), 15u);
  EXPECT_EQ(config.site_visit_total("blog2"), 48u);
  EXPECT_EQ(config.site_visit_total("none"), 0u);
}

// Plain unsigned addition of kMax, 5 and 1 would wrap round to 5, so the sum has to clamp at kMax.
TEST(VisitCounters, SiteTotalSaturates) {
  AppConfig config;
  config.visit_counts = {{"site:s/", kMax}, {"site:s/a", 5}, {"site:s", 1}};
  EXPECT_EQ(config.site_visit_total("s"), kMax);
}

// A rename overwrites the target's counter rather than adding to it: 3 moved onto 9 gives 3, not
// 12. When both spellings normalise to the same key, writing the target and then erasing the
// source would lose the count, so that case must leave the map unchanged.
TEST(VisitCounters, ForgetAndRename) {
  struct Case {
    const char* what;
    Counts before;
    void (*op)(AppConfig&);
    Counts after;
  } cases[] = {
      {"forget with backslash", {{"sub/a.txt", 3}, {"b.txt", 1}},
       [](AppConfig& c) { c.forget_visit(VisitKey("sub\\a.txt")); }, {{"b.txt", 1}}},
      {"forget absent", {{"b.txt", 1}}, [](AppConfig& c) { c.forget_visit(VisitKey("a.txt")); },
       {{"b.txt", 1}}},
      {"rename moves", {{"a.txt", 3}}, [](AppConfig& c) { c.rename_visit(VisitKey("a.txt"), VisitKey("sub\\c.txt")); },
       {{"sub/c.txt", 3}}},
      {"rename replaces the target", {{"a.txt", 3}, {"b.txt", 9}},
       [](AppConfig& c) { c.rename_visit(VisitKey("a.txt"), VisitKey("b.txt")); }, {{"b.txt", 3}}},
      {"rename without counter creates nothing", {{"b.txt", 9}},
       [](AppConfig& c) { c.rename_visit(VisitKey("a.txt"), VisitKey("b.txt")); }, {{"b.txt", 9}}},
      {"rename to itself", {{"sub/a.txt", 2}},
       [](AppConfig& c) { c.rename_visit(VisitKey("sub\\a.txt"), VisitKey("sub/a.txt")); }, {{"sub/a.txt", 2}}},
  };
  for (const auto& c : cases) {
    AppConfig config;
    config.visit_counts = c.before;
    c.op(config);
    EXPECT_EQ(config.visit_counts, c.after) << c.what;
  }
}

// The expected value starts from a default AppConfig, so the login fields and remote_cache must
// return to their defaults, while cloud_base and cloud_map survive the logout.
TEST(CloudLogin, ClearKeepsTheCloudMap) {
  const CloudEntry entry{1, "s", "h", 0};
  AppConfig config;
  config.cloud_mode = true;
  config.list_token = std::string("token");
  config.cloud_username = std::string("user");
  config.token_expire_at = 5;
  config.cloud_base = "https://other.test/files";
  config.cloud_map.emplace("a.txt", entry);
  config.remote_cache.emplace_back(RemoteListItem{1, "a.txt", "s", 0, 0, 0, 0});
  config.clear_cloud_login();
  AppConfig expected;
  expected.cloud_base = "https://other.test/files";
  expected.cloud_map.emplace("a.txt", entry);
  EXPECT_EQ(config, expected);
}

}  // namespace
}  // namespace qlws
