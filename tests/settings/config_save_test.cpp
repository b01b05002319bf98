// Saving config.json: the exact text, the round trip, what save_config takes
// from the file, and what a save must never destroy or leave behind.
#include "settings/config_fixture.hpp"
#include "platform/durable_file.hpp"
#include "support/read_blocker.hpp"

namespace qlws::test {
namespace {

class ConfigSave : public ConfigDirTest {};

std::string with_host(std::string text) {
  const std::string marker = "HOST";
  for (auto pos = text.find(marker); pos != std::string::npos; pos = text.find(marker)) {
    text.replace(pos, marker.size(), kMakerHost);
  }
  return text;
}

// The format contract of the file: member order, indentation, empty
// containers, and no line break after the final brace.
TEST_F(ConfigSave, DefaultsAreWrittenExactly) {
  ASSERT_TRUE(save_config(AppConfig{}, dir()));
  EXPECT_EQ(text_of("config.json"), with_host(R"({
  "port": 9588,
  "server_ip": "",
  "close_to_tray": true,
  "cloud_mode": false,
  "auto_start_with_windows": false,
  "minimize_tip_shown": false,
  "api_base": "https://HOST/api/api.php",
  "cloud_base": "https://HOST/files",
  "address_services": [
    "https://api.ipify.org",
    "https://ipinfo.io/ip",
    "https://checkip.amazonaws.com"
  ],
  "access_log_days": 30,
  "list_token": "",
  "cloud_username": "",
  "token_expire_at": 0,
  "cloud_map": {},
  "remote_cache": [],
  "visit_counts": {},
  "sites": []
})"));
}

TEST_F(ConfigSave, NestedRecordsAndEscapesAreWrittenExactly) {
  AppConfig c;
  c.server_ip = "引号\"反斜杠\\换行\n制表\t\x01";
  c.cloud_map["列表.txt"] = {7, "ab/cd", "h", 5};
  c.remote_cache.push_back({7, "列表.txt", "ab/cd", 1, 2, 3, 4});
  c.visit_counts["site:博客/"] = 2;
  c.sites.push_back({"博客", 9601, PortMode::Manual, false});
  c.address_services.clear();
  EXPECT_EQ(config_to_json_text(c, "dpapi:QUJD"), with_host(R"({
  "port": 9588,
  "server_ip": "引号\"反斜杠\\换行\n制表\t\u0001",
  "close_to_tray": true,
  "cloud_mode": false,
  "auto_start_with_windows": false,
  "minimize_tip_shown": false,
  "api_base": "https://HOST/api/api.php",
  "cloud_base": "https://HOST/files",
  "address_services": [],
  "access_log_days": 30,
  "list_token": "dpapi:QUJD",
  "cloud_username": "",
  "token_expire_at": 0,
  "cloud_map": {
    "列表.txt": {
      "id": 7,
      "access_suffix": "ab/cd",
      "content_hash": "h",
      "synced_at": 5
    }
  },
  "remote_cache": [
    {
      "id": 7,
      "name": "列表.txt",
      "access_suffix": "ab/cd",
      "file_size": 1,
      "visit_count": 2,
      "updated_at": 3,
      "expire_at": 4
    }
  ],
  "visit_counts": {
    "site:博客/": 2
  },
  "sites": [
    {
      "name": "博客",
      "port": 9601,
      "port_mode": "manual",
      "enabled": false
    }
  ]
})"));
}

TEST_F(ConfigSave, EverythingLoadsBackEqual) {
  const AppConfig full = sample_config();
  ASSERT_TRUE(update_config_file(dir(), [&](AppConfig& c) { c = full; }));
  EXPECT_EQ(load_config(dir()), full);
}

// The working copy of the window thread does not own the cloud map and the
// remote cache: a save keeps the file's, whatever the copy holds.
TEST_F(ConfigSave, SaveConfigCarriesTheFilesCloudMembersOver) {
  const AppConfig in_file = sample_config();
  ASSERT_TRUE(update_config_file(dir(), [&](AppConfig& c) { c = in_file; }));
  AppConfig working;
  working.port = 9999;
  working.cloud_map["stale.txt"] = {1, "x", "", 0};
  working.remote_cache.push_back({1, "stale.txt", "x", 0, 0, 0, 0});
  ASSERT_TRUE(save_config(working, dir()));
  AppConfig expected = working;
  expected.cloud_map = in_file.cloud_map;
  expected.remote_cache = in_file.remote_cache;
  EXPECT_EQ(load_config(dir()), expected);
}

TEST_F(ConfigSave, UpdateKeepsWhatTheChangeDoesNotTouch) {
  const AppConfig full = sample_config();
  ASSERT_TRUE(update_config_file(dir(), [&](AppConfig& c) { c = full; }));
  ASSERT_TRUE(update_config_file(dir(), [](AppConfig& c) { c.cloud_map.erase("servers.txt"); }));
  AppConfig expected = full;
  expected.cloud_map.erase("servers.txt");
  EXPECT_EQ(load_config(dir()), expected);
}

TEST_F(ConfigSave, SavesLeaveNoTemporaryFiles) {
  for (int i = 0; i < 5; ++i) {
    AppConfig c;
    c.port = static_cast<std::uint16_t>(9600 + i);
    ASSERT_TRUE(save_config(c, dir()));
    ASSERT_TRUE(update_config_file(dir(), [i](AppConfig& c) { c.cloud_map["f.txt"].id = i; }));
  }
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
  EXPECT_EQ(load_config(dir()).port, 9604);
}

// A hand-edited file with a typo still holds the operator's sites and
// counters; the next save moves it aside instead of overwriting it.
TEST_F(ConfigSave, InvalidFileIsMovedAsideByTheNextSave) {
  const std::string broken = R"({"sites": [{"name": "blog", "port": 9601,}]})";
  put("config.json", broken);
  ASSERT_TRUE(save_config(AppConfig{}, dir()));
  EXPECT_EQ(text_of("config.json.invalid"), broken);
  EXPECT_EQ(load_config(dir()), AppConfig{});

  put("config.json", "{\"port\": \"newer typo\"}");
  ASSERT_TRUE(update_config_file(dir(), [](AppConfig& c) { c.port = 9700; }));
  EXPECT_EQ(text_of("config.json.invalid"), "{\"port\": \"newer typo\"}");
  EXPECT_EQ(load_config(dir()).port, 9700);

  // A valid file is simply replaced; the older copy aside stays as it was.
  ASSERT_TRUE(save_config(AppConfig{}, dir()));
  EXPECT_EQ(text_of("config.json.invalid"), "{\"port\": \"newer typo\"}");
}

// A config.json that cannot be read at all (here: a directory) is moved aside
// the same way.
TEST_F(ConfigSave, UnreadableFileIsMovedAsideByTheNextSave) {
  put("config.json/keep.txt", "operator data");
  AppConfig c;
  c.port = 9700;
  ASSERT_TRUE(save_config(c, dir()));
  EXPECT_EQ(text_of("config.json.invalid/keep.txt"), "operator data");
  EXPECT_EQ(load_config(dir()).port, 9700);
}

// When the unloadable file cannot be moved aside, nothing overwrites it.
TEST_F(ConfigSave, FileThatCannotBeMovedAsideIsNotReplaced) {
  put("config.json/keep.txt", "operator data");
  put("config.json.invalid/older.txt", "older data");
  EXPECT_FALSE(save_config(AppConfig{}, dir()));
  EXPECT_EQ(text_of("config.json/keep.txt"), "operator data");
  EXPECT_EQ(text_of("config.json.invalid/older.txt"), "older data");
  EXPECT_EQ(names(), (std::vector<std::string>{"config.json", "config.json.invalid"}));
}

// A read that fails (too many open files, a file held by another program) says
// nothing about the content: the file is neither moved aside nor replaced,
// the saves return the error, and a read-change-write changes nothing.
TEST_F(ConfigSave, FileThatCannotBeReadIsLeftAlone) {
  const AppConfig full = sample_config();
  ASSERT_TRUE(update_config_file(dir(), [&](AppConfig& c) { c = full; }));
  put("cloud_remote_cache.json", R"({"items": [{"id": 5, "name": "c.txt", "access_suffix": "s5"}]})");
  const std::string before = text_of("config.json");
  AppConfig during_read_error;
  Status saved, updated;
  bool changed = false;
  {
    ReadBlocker blocker(file("config.json"));
    if (!blocker.failure().empty()) GTEST_SKIP() << blocker.failure();
    during_read_error = load_config(dir());
    saved = save_config(AppConfig{}, dir());
    updated = update_config_file(dir(), [&](AppConfig&) { changed = true; });
  }
  EXPECT_EQ(during_read_error, AppConfig{});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("无法读取配置文件：")) << saved.error();
  EXPECT_NE(saved.error().find("(os error "), std::string::npos) << saved.error();
  ASSERT_FALSE(updated);
  EXPECT_FALSE(changed);
  EXPECT_EQ(text_of("config.json"), before);
  EXPECT_EQ(names(), (std::vector<std::string>{"cloud_remote_cache.json", "config.json"}));
  EXPECT_EQ(load_config(dir()).sites, full.sites);
}

// A replacement that fails keeps the old target and removes its temporary file.
TEST_F(ConfigSave, FailedReplacementLeavesNoTemporaryFile) {
  put("target/inside.txt", "x");
  const auto status = replace_file_contents(file("target"), "new content");
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("(os error "), std::string::npos) << status.error();
  EXPECT_EQ(text_of("target/inside.txt"), "x");
  EXPECT_EQ(names(), std::vector<std::string>{"target"});
}

TEST_F(ConfigSave, MissingDirectoryIsAnErrorWithTheSystemsText) {
  const auto status = save_config(AppConfig{}, dir() / "absent");
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("(os error "), std::string::npos) << status.error();
}

}  // namespace
}  // namespace qlws::test
