// Loading config.json: defaults, the documents that are rejected whole, and
// the valid documents whose details are easy to get wrong.
#include "settings/config_fixture.hpp"

namespace qlws::test {
namespace {

// Each test writes a config.json into its own temporary directory, reads it with load_config and
// compares the result with a whole AppConfig, so a member that wrongly kept or lost its value
// shows up even when no test names it. Together the cases draw the line between leaving a member
// out, which gives its default, and a document that breaks a rule, which gives the defaults for
// everything. Loading is expected to leave the directory as it was; the file changes only where a
// test calls save_config.
class ConfigLoad : public ConfigDirTest {};

TEST_F(ConfigLoad, NoFileGivesDefaultsAndWritesNothing) {
  const AppConfig c = load_config(dir());
  EXPECT_EQ(c, AppConfig{});
  // The comparison above would still pass if a default changed in AppConfig itself, so the
  // literals here pin the values.
  EXPECT_EQ(c.port, 9588);
  EXPECT_TRUE(c.close_to_tray);
  EXPECT_FALSE(c.cloud_mode);
  EXPECT_EQ(c.api_base, default_api_base());
  EXPECT_EQ(c.cloud_base, default_cloud_base());
  // Vector equality also fixes the order of the services, not just which ones are present.
  EXPECT_EQ(c.address_services, (std::vector<std::string>{"https://api.ipify.org", "https://ipinfo.io/ip",
                                                      "https://checkip.amazonaws.com"}));
  EXPECT_TRUE(c.api_base.starts_with("https://") && c.api_base.ends_with("/api/api.php"));
  EXPECT_TRUE(c.cloud_base.starts_with("https://") && c.cloud_base.ends_with("/files"));
  EXPECT_TRUE(names().empty());
}

TEST_F(ConfigLoad, EmptyObjectGivesDefaults) {
  // Whitespace around the object, line breaks included, is accepted, while any other text after
  // the closing brace is among the rejected documents below.
  put("config.json", " \r\n\t{}\n ");
  EXPECT_EQ(load_config(dir()), AppConfig{});
}

// Each document carries a non-default member, so a partly read document would
// show. Every one of them must give exactly the defaults and stay on disk.
TEST_F(ConfigLoad, InvalidDocumentsGiveDefaultsAndStayOnDisk) {
  // The cases run from repeated members in record objects, through missing required members, wrong
  // types and numbers out of range, to broken syntax and encoding. Several numbers sit just past a
  // limit: 65536 is one more than a 16-bit port holds, and 18446744073709551616 is 2^64, one more
  // than a 64-bit counter holds. 9588.0 and 1e3 are whole in value but still refused because of
  // how they are written.
  const char* const cases[] = {
      R"({"cloud_username": "m", "port": 9600, "port": 9601})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 9600, "name": "b"}]})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 9600, "enabled": true, "enabled": true}]})",
      R"({"cloud_username": "m", "cloud_map": {"a.txt": {"id": 1, "access_suffix": "x", "id": 2}}})",
      R"({"cloud_username": "m", "remote_cache": [{"id": 1, "name": "n", "access_suffix": "x", "name": "n"}]})",
      R"({"cloud_username": "m", "sites": [{"port": 9600}]})",
      R"({"cloud_username": "m", "sites": [{"name": "a"}]})",
      R"({"cloud_username": "m", "cloud_map": {"a.txt": {"id": 1}}})",
      R"({"cloud_username": "m", "cloud_map": {"a.txt": {"access_suffix": "x"}}})",
      R"({"cloud_username": "m", "remote_cache": [{"id": 1, "access_suffix": "x"}]})",
      R"({"cloud_username": "m", "port": "9588"})",
      R"({"cloud_username": "m", "port": 65536})",
      R"({"cloud_username": "m", "port": -1})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 70000}]})",
      R"({"cloud_username": "m", "cloud_map": {"a.txt": {"id": 1, "access_suffix": "x", "synced_at": -1}}})",
      R"({"cloud_username": "m", "remote_cache": [{"id": 1, "name": "n", "access_suffix": "x", "file_size": -5}]})",
      R"({"cloud_username": "m", "token_expire_at": 1.5})",
      R"({"cloud_username": "m", "port": 9588.0})",
      R"({"cloud_username": "m", "token_expire_at": 1e3})",
      R"({"cloud_username": "m", "token_expire_at": 18446744073709551616})",
      R"({"cloud_username": "m", "visit_counts": {"a.txt": -1}})",
      R"({"cloud_username": "m", "visit_counts": {"a.txt": "1"}})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 9600, "port_mode": "Auto"}]})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 9600, "port_mode": 1}]})",
      R"({"cloud_username": "m", "sites": [{"name": "a", "port": 9600, "enabled": "yes"}]})",
      R"({"cloud_username": "m", "close_to_tray": 0})",
      R"({"cloud_username": "m", "address_services": "https://ip.example.test/"})",
      R"({"cloud_username": "m", "address_services": [1]})",
      R"({"cloud_username": "m", "access_log_days": -1})",
      R"({"cloud_username": "m", "access_log_days": 70000})",
      R"({"cloud_username": "m", "server_ip": null})",
      R"({"cloud_username": "m", "cloud_map": []})",
      R"({"cloud_username": "m", "sites": {}})",
      R"({"cloud_username": "m", "remote_cache": [1]})",
      R"({"cloud_username": "m"} x)",
      R"({"cloud_username": "m"}{})",
      R"({"cloud_username": "m",})",
      R"([{"cloud_username": "m"}])",
      "{\"cloud_username\": \"m\xFF\"}",
      "\xEF\xBB\xBF{\"cloud_username\": \"m\"}",
      "",
  };
  for (const char* text : cases) {
    put("config.json", text);
    EXPECT_EQ(load_config(dir()), AppConfig{}) << text;
    // load_config must not move a bad file aside; load_config_at_start and the saves do that.
    EXPECT_EQ(text_of("config.json"), text) << text;
  }
}

// Keys of cloud_map and visit_counts are data, so a repeat is not an error as it is for a member
// of a record. Here a.txt counts 1, then 5, and ends at 5, while b.txt between them keeps 7.
TEST_F(ConfigLoad, RepeatedMapKeysKeepTheLaterValue) {
  put("config.json", R"({
    "cloud_map": {"a.txt": {"id": 1, "access_suffix": "old"},
                  "a.txt": {"id": 2, "access_suffix": "new"}},
    "visit_counts": {"a.txt": 1, "b.txt": 7, "a.txt": 5}
  })");
  const AppConfig c = load_config(dir());
  // This stops the test before at() could throw on a missing key.
  ASSERT_EQ(c.cloud_map.size(), 1u);
  EXPECT_EQ(c.cloud_map.at("a.txt"), (CloudEntry{2, "new", "", 0}));
  EXPECT_EQ(c.visit_counts, (std::map<std::string, std::uint64_t>{{"a.txt", 5}, {"b.txt", 7}}));
}

TEST_F(ConfigLoad, MissingMembersTakeDefaults) {
  put("config.json", R"({
    "cloud_username": "张三",
    "sites": [{"name": "blog", "port": 9601}],
    "cloud_map": {"a.txt": {"id": 3, "access_suffix": "s"}},
    "remote_cache": [{"id": 3, "name": "a.txt", "access_suffix": "s"}]
  })");
  // Starting from a default AppConfig means every member not set below must come back as its
  // default.
  AppConfig expected;
  expected.cloud_username = "张三";
  expected.sites = {{"blog", 9601, PortMode::Auto, true}};
  expected.cloud_map["a.txt"] = {3, "s", "", 0};
  expected.remote_cache = {{3, "a.txt", "s", 0, 0, 0, 0}};
  EXPECT_EQ(load_config(dir()), expected);
}

TEST_F(ConfigLoad, ExtremesOfTheNumberRangesAreAccepted) {
  // These are the largest accepted values, 65535 and 2^64 - 1, each one below a rejected case
  // above. A site port of 0 also loads.
  put("config.json", R"({"port": 65535, "token_expire_at": 18446744073709551615,
    "sites": [{"name": "z", "port": 0, "port_mode": "manual", "enabled": false}],
    "visit_counts": {"k": 18446744073709551615}})");
  const AppConfig c = load_config(dir());
  EXPECT_EQ(c.port, 65535);
  EXPECT_EQ(c.token_expire_at, 18446744073709551615ull);
  EXPECT_EQ(c.sites, (std::vector<SiteConfig>{{"z", 0, PortMode::Manual, false}}));
  EXPECT_EQ(c.visit_counts.at("k"), 18446744073709551615ull);
}

// Unknown members are skipped whatever they hold, even a repeated name inside
// them: only the record objects themselves are checked.
TEST_F(ConfigLoad, UnknownMembersAreIgnoredAndGoneAfterTheNextSave) {
  // The repeated x would reject the document if it stood in a record the loader knows; colour
  // shows that an unknown member inside a site is skipped too.
  put("config.json", R"({"port": 9700, "future": {"x": 1, "x": [true]},
    "sites": [{"name": "a", "port": 9601, "colour": "red"}]})");
  AppConfig c = load_config(dir());
  EXPECT_EQ(c.port, 9700);
  EXPECT_EQ(c.sites, (std::vector<SiteConfig>{{"a", 9601, PortMode::Auto, true}}));
  ASSERT_TRUE(save_config(c, dir()));
  const std::string saved = text_of("config.json");
  EXPECT_EQ(saved.find("future"), std::string::npos);
  EXPECT_EQ(saved.find("colour"), std::string::npos);
  // save_config takes cloud_map and remote_cache from the file, not from c; both are empty in
  // each, so the round trip can still be compared whole.
  EXPECT_EQ(load_config(dir()), c);
}

}  // namespace
}  // namespace qlws::test
