// Loading config.json at the program's start: what a run that died while
// saving left behind goes, and a file that gives the defaults is set aside at
// once and reported with where it went wrong.
#include "settings/cloud_addresses.hpp"
#include "settings/config_fixture.hpp"
#include "settings/strict_json.hpp"
#include "support/read_blocker.hpp"

namespace qlws::test {
namespace {

class ConfigAtStart : public ConfigDirTest {
 protected:
  std::string config_path_text() const { return path_to_utf8(file("config.json")); }
};

TEST_F(ConfigAtStart, InvalidFileIsSetAsideAndTheWarningSaysWhere) {
  struct Case {
    std::string text;
    std::string where;
  };
  const Case cases[] = {
      {"{\n  \"port\": 9600,\n  \"sites\": [],\n}", "第 4 行第 1 列：JSON 语法错误"},
      {"{\"server_ip\": \"服务器\"} x", "第 1 行第 22 列：JSON 语法错误"},
      {"\xEF\xBB\xBF{\"port\": 9600}", "第 1 行第 1 列：文件以字节顺序标记（BOM）开头"},
      {R"({"port": "9600"})", "成员 port 的值不符合要求"},
      {R"({"sites": [{"name": "a", "port": 9601}, {"name": "b"}]})", "缺少成员 sites[1].port"},
      {R"({"cloud_map": {"a.txt": {"id": 1, "access_suffix": "x", "id": 2}}})",
       R"(成员 cloud_map["a.txt"].id 重复出现)"},
      {R"({"visit_counts": {"servers": -1}})", "成员 visit_counts.servers 的值不符合要求"},
      {"[]", "文档不是 JSON 对象"},
  };
  for (const Case& c : cases) {
    put("config.json", c.text);
    const StartupConfig loaded = load_config_at_start(dir());
    EXPECT_EQ(loaded.config, AppConfig{}) << c.text;
    ASSERT_TRUE(loaded.warning) << c.text;
    EXPECT_EQ(*loaded.warning, "配置文件 " + config_path_text() + " 无效（" + c.where +
                                   "），本次使用默认设置；原文件已另存为 config.json.invalid");
    EXPECT_EQ(text_of("config.json.invalid"), c.text);
    EXPECT_FALSE(has("config.json")) << c.text;
  }
}

TEST_F(ConfigAtStart, LoadableOrMissingFileGivesNoWarning) {
  EXPECT_EQ(load_config_at_start(dir()).warning, std::nullopt);
  put("config.json", R"({"port": 9600})");
  const StartupConfig loaded = load_config_at_start(dir());
  EXPECT_EQ(loaded.warning, std::nullopt);
  EXPECT_EQ(loaded.config.port, 9600);
}

// The cloud addresses are https, or they are refused for the run with a line
// each and the defaults take their place; test builds also take plain http on
// loopback. The file says what it said until the program saves next.
TEST_F(ConfigAtStart, CloudAddressesThatAreNotHttpsAreRefused) {
  using Rule = CloudAddressRule;
  struct Case {
    std::string address;
    Rule rule;
    bool kept;
  } cases[] = {
      {"https://h.test/api/api.php", Rule::https_only, true},
      {"HTTPS://H.test:8443/api?x=1", Rule::https_only, true},
      {"http://h.test/api/api.php", Rule::https_only, false},
      {"http://127.0.0.1:8080/api/api.php", Rule::https_only, false},
      {"ftp://h.test/api", Rule::https_only, false},
      {"h.test/api/api.php", Rule::https_only, false},
      {"", Rule::https_only, false},
      {"http://127.0.0.1:8080/api/api.php", Rule::also_loopback_http, true},
      {"http://localhost/api", Rule::also_loopback_http, true},
      {"http://[::1]:80/api", Rule::also_loopback_http, true},
      {"http://127.0.0.2/api", Rule::also_loopback_http, false},
      {"http://h.test/api", Rule::also_loopback_http, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address + (c.rule == Rule::https_only ? "" : " (test builds)"));
    Json doc = {{"port", 9600}, {"api_base", c.address}, {"cloud_base", c.address}};
    put("config.json", doc.dump());
    const StartupConfig loaded = load_config_at_start(dir(), c.rule);
    EXPECT_EQ(loaded.warning, std::nullopt);
    EXPECT_EQ(loaded.config.port, 9600);
    if (c.kept) {
      EXPECT_TRUE(loaded.refused_addresses.empty());
      EXPECT_EQ(loaded.config.api_base, c.address);
      EXPECT_EQ(loaded.config.cloud_base, c.address);
      continue;
    }
    EXPECT_EQ(loaded.refused_addresses,
              (std::vector<std::string>{
                  "配置文件中的 api_base（“" + c.address +
                      "”）不是 https 地址，已改用默认地址：云端的密码和令牌只经加密连接发送",
                  "配置文件中的 cloud_base（“" + c.address +
                      "”）不是 https 地址，已改用默认地址：云端列表的公开地址只用 https"}));
    EXPECT_EQ(loaded.config.api_base, default_api_base());
    EXPECT_EQ(loaded.config.cloud_base, default_cloud_base());
    EXPECT_EQ(load_config(dir()).api_base, c.address) << "the file is left as it is";
  }
  // The program's start takes https only.
  put("config.json", R"({"api_base": "http://127.0.0.1:1/api.php"})");
  EXPECT_EQ(load_config_at_start(dir()).refused_addresses.size(), 1u);
}

TEST_F(ConfigAtStart, FileThatCannotBeReadIsReportedAndLeftInPlace) {
  put("config.json", R"({"port": 9600})");
  StartupConfig loaded;
  {
    ReadBlocker blocker(file("config.json"));
    if (!blocker.failure().empty()) GTEST_SKIP() << blocker.failure();
    loaded = load_config_at_start(dir());
  }
  EXPECT_EQ(loaded.config, AppConfig{});
  ASSERT_TRUE(loaded.warning);
  EXPECT_TRUE(loaded.warning->starts_with("无法读取配置文件 " + config_path_text() + "：")) << *loaded.warning;
  EXPECT_TRUE(loaded.warning->ends_with("；本次使用默认设置")) << *loaded.warning;
  EXPECT_EQ(text_of("config.json"), R"({"port": 9600})");
  EXPECT_EQ(names(), std::vector<std::string>{"config.json"});
}

// A run killed between writing its temporary file and renaming it leaves the
// file behind; the next start removes it, and nothing else.
TEST_F(ConfigAtStart, TemporaryFilesOfADeadRunAreRemoved) {
  put("config.json", R"({"port": 9600})");
  put("config.json.tmp-4242-0", R"({"port": 9700})");
  put("config.json.tmp-4242-17", "{");
  put("config.json.invalid", "{");
  put("other.json.tmp-1-0", "{}");
  EXPECT_EQ(load_config_at_start(dir()).config.port, 9600);
  EXPECT_EQ(names(), (std::vector<std::string>{"config.json", "config.json.invalid", "other.json.tmp-1-0"}));
}

}  // namespace
}  // namespace qlws::test
