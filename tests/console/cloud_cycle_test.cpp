// End to end: the program's test build (the program, except that it takes a
// cloud service on plain http at loopback), started from a copy in a
// directory of its own with config.json pointing at the fake cloud service,
// driven through its console: log in, synchronise, download, delete, quit;
// start again and the stored session resumes without uploading anything
// unchanged; log out. And the program itself, which refuses that service.
#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "platform/port_probe.hpp"
#include "support/address_services.hpp"
#include "support/child_process.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

constexpr auto kWait = std::chrono::seconds(90);

class ConsoleCloudCycle : public ::testing::Test {
 protected:
  void SetUp() override { write_config(cloud_.api_base(), cloud_.cloud_base()); }

  void write_config(const std::string& api_base, const std::string& cloud_base) {
    AppConfig config;
    config.port = free_service_port();
    config.server_ip = "127.0.0.1";  // no address dialog without a terminal
    config.address_services = {std::string(kSilentAddressService)};
    config.api_base = api_base;
    config.cloud_base = cloud_base;
    ASSERT_TRUE(save_config(config, dir_.path()));
    write_file(list_dir() / path_from_utf8("一区.txt"), "[一区]\n");
    write_file(list_dir() / path_from_utf8("外链.txt"), "[外链]\nhttp://example.com/\n");
  }

  // `built` (the program or its test build) copied into the test's directory.
  void install(const std::filesystem::path& built) {
    program_ = dir_.path() / built.filename();
    std::error_code ec;
    std::filesystem::create_hard_link(built, program_, ec);
    if (ec) std::filesystem::copy_file(built, program_);
  }

  std::filesystem::path list_dir() const { return dir_.path() / path_from_utf8("列表目录"); }

  std::unique_ptr<ChildProcess> start() {
#ifdef _WIN32
    const ChildProcess::Environment environment;  // the token is protected per user there
#else
    // The program keeps its token key under the test's directory.
    const ChildProcess::Environment environment = {
        {"XDG_CONFIG_HOME", path_to_utf8(dir_.path() / "config-home")},
    };
#endif
    return ChildProcess::start(program_, environment);
  }

  // Sends a command line and waits for the output to show `expected`.
  static void command(ChildProcess& child, std::string_view line, std::string_view expected) {
    child.write_stdin(std::string(line) + "\n");
    ASSERT_TRUE(child.wait_for_output(expected, kWait)) << "after " << line << ":\n" << child.output();
  }

  static void quit(ChildProcess& child) {
    child.write_stdin("quit\n");
    const auto status = child.wait(kWait);
    ASSERT_TRUE(status.has_value()) << child.output();
    EXPECT_EQ(*status, 0);
  }

  std::string suffix_of(std::string_view name) const {
    for (const auto& list : cloud_.lists()) {
      if (list.name == name) return list.access_suffix;
    }
    ADD_FAILURE() << "no cloud list " << name;
    return {};
  }

  // Neither the password nor any token the service saw shows in `output`.
  void expect_no_secret(const std::string& output) const {
    EXPECT_EQ(output.find(FakeCloudService::kPassword), std::string::npos);
    for (const auto& action : cloud_.actions()) {
      if (!action.token.empty()) {
        EXPECT_EQ(output.find(action.token), std::string::npos) << action.action;
      }
    }
  }

  TempDir dir_;
  FakeCloudService cloud_;
  std::filesystem::path program_;
};

TEST_F(ConsoleCloudCycle, LoginSyncDownloadDeleteRestartLogout) {
  install(console_test_build());
  cloud_.add_list("云端下载.txt", "[云端]\n");
  cloud_.add_list("云端删除.txt", "[删]\n");

  auto first = start();
  ASSERT_TRUE(first->wait_for_output("本地网页站点目录", kWait)) << first->output();
  EXPECT_NE(first->output().find("云端模式：未登录（登录成功后自动开启并同步）"), std::string::npos);

  // The password follows on the next line: there is no terminal to prompt on.
  ASSERT_NO_FATAL_FAILURE(command(*first, "login 测试账号\n" + std::string(FakeCloudService::kPassword),
                                  "[警告] 云端同步完成：成功 1，失败 1"));
  ASSERT_TRUE(first->wait_for_output("[警告] 外链.txt：列表内容不允许包含外链", kWait)) << first->output();
  EXPECT_NE(first->output().find("登录成功（测试账号），开始同步本地列表到云端…"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(command(*first, "lists", "云端删除.txt"));
  ASSERT_NO_FATAL_FAILURE(
      command(*first, "download 云端下载.txt", "已下载云端列表“云端下载.txt”到本地：云端下载.txt"));
  EXPECT_EQ(read_file(list_dir() / path_from_utf8("云端下载.txt")), "[云端]\n");
  ASSERT_NO_FATAL_FAILURE(
      command(*first, "delete-cloud 云端删除.txt --yes", "已同步删除云端副列表：云端删除.txt"));
  ASSERT_NO_FATAL_FAILURE(
      command(*first, "cloud-address 一区.txt",
              "] 云端地址：" + cloud_.cloud_base() + "/" + suffix_of("一区.txt") + ".txt"));
  ASSERT_NO_FATAL_FAILURE(quit(*first));
  expect_no_secret(first->output());
  ASSERT_EQ(cloud_.lists().size(), 2u);  // 一区.txt and the downloaded list

  const std::size_t created = cloud_.count("list_create");
  const std::size_t updated = cloud_.count("list_update");
  auto second = start();
  ASSERT_TRUE(second->wait_for_output("云端模式：已登录（测试账号）", kWait)) << second->output();
  ASSERT_TRUE(second->wait_for_output("[警告] 云端同步完成：成功 2，失败 1", kWait)) << second->output();
  EXPECT_EQ(cloud_.count("list_create"), created);  // nothing unchanged goes up again
  EXPECT_EQ(cloud_.count("list_update"), updated);
  ASSERT_NO_FATAL_FAILURE(command(*second, "logout", "已退出云端登录"));
  ASSERT_NO_FATAL_FAILURE(quit(*second));
  expect_no_secret(second->output());

  const AppConfig stored = load_config(dir_.path());
  EXPECT_FALSE(stored.cloud_mode);
  EXPECT_TRUE(stored.list_token.empty());
  EXPECT_TRUE(stored.remote_cache.empty());
  EXPECT_EQ(stored.cloud_map.size(), 2u);
  EXPECT_EQ(cloud_.count("list_logout"), 1u);
}

// The program takes the cloud addresses of config.json only over https: a
// service on plain http, even on loopback, is refused at the start, each
// address with a line of its own, and the defaults take their place.
TEST_F(ConsoleCloudCycle, TheProgramItselfRefusesAServiceOnPlainHttp) {
  install(program_under_test());
  const std::string files = "http://127.0.0.1:" + std::to_string(cloud_.http().port()) + "/files";
  write_config(cloud_.api_base(), files);
  auto child = start();
  ASSERT_TRUE(child->wait_for_output("本地网页站点目录", kWait)) << child->output();
  const std::string output = child->output();
  EXPECT_NE(output.find("[警告] 配置文件中的 api_base（“" + cloud_.api_base() +
                        "”）不是 https 地址，已改用默认地址：云端的密码和令牌只经加密连接发送"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("[警告] 配置文件中的 cloud_base（“" + files +
                        "”）不是 https 地址，已改用默认地址：云端列表的公开地址只用 https"),
            std::string::npos)
      << output;
  ASSERT_NO_FATAL_FAILURE(quit(*child));
  EXPECT_TRUE(cloud_.actions().empty());
}

}  // namespace
}  // namespace qlws::test
