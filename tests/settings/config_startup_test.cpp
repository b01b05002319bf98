// Loading config.json at the program's start: what a run that died while
// saving left behind goes, and a file that gives the defaults is set aside at
// once and reported with where it went wrong.
#include "settings/config_fixture.hpp"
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
