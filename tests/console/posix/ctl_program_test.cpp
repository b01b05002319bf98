// ctl end to end: the program runs as a service would (stdin from the null
// device), and each command comes from another run of the program. It is the
// program's test build, which takes the fake cloud service on plain http at
// loopback (the program itself takes https only).
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "settings/app_config.hpp"
#include "support/child_process.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/http_client.hpp"
#include "support/installed_program.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

struct CtlRun {
  std::optional<int> status;
  std::string output;
};

class CtlProgram : public ::testing::Test {
 protected:
  // Installs the program with `config` (port and address filled in) and one list file.
  void install(AppConfig config = {}) {
    config.port = port_;
    program_ = install_program(console_test_build(), dir_.path(), std::move(config));
    write_file(dir_ / "列表目录/南区/一区.txt", "[一区]\n");
  }

  ChildProcess::Environment environment() const { return token_key_under(dir_.path()); }

  void start_instance(std::optional<unsigned> user = std::nullopt) {
    instance_ = ChildProcess::start(program_, {{}, environment(), ChildInput::Null, user});
    ASSERT_TRUE(instance_->wait_for_output("（列表服务）", 60s)) << instance_->output();
    ASSERT_TRUE(instance_->wait_for_output("控制通道已开启", 10s)) << instance_->output();
  }

  CtlRun ctl(std::vector<std::string> words, std::string input = {}, std::optional<unsigned> user = std::nullopt) {
    words.insert(words.begin(), "ctl");
    auto child = ChildProcess::start(program_, {words, environment(), ChildInput::Pipe, user});
    child->write_stdin(input);
    child->close_stdin();
    CtlRun run;
    run.status = child->wait(120s);
    run.output = child->output();
    return run;
  }

  static bool has(const CtlRun& run, std::string_view text) { return run.output.find(text) != std::string::npos; }

  TempDir dir_;
  std::uint16_t port_ = free_service_port();
  std::filesystem::path program_;
  std::unique_ptr<ChildProcess> instance_;
};

TEST_F(CtlProgram, EveryCommandGroupFromAnotherShell) {
  FakeCloudService cloud;
  AppConfig config;
  config.api_base = cloud.api_base();
  config.cloud_base = cloud.cloud_base();
  install(config);
  start_instance();
  EXPECT_NE(instance_->output().find("没有终端：命令请用 ctl 发送"), std::string::npos) << instance_->output();

  struct Case {
    std::vector<std::string> words;
    std::string input;  // ctl's stdin: the password of a login
    std::string line;
    int status;
  } cases[] = {
      {{"status"}, "", "列表服务：监听中（端口 " + std::to_string(port_) + "）", 0},
      {{"lists"}, "", "南区/一区.txt", 0},
      {{"address", "南区/一区.txt"}, "", "本地地址：http://198.51.100.7:" + std::to_string(port_) + "/", 0},
      {{"site-new", "demo"}, "", "[网页:demo] HTTP 已启动 http://198.51.100.7:", 0},
      {{"site-toggle", "demo"}, "", "站点「demo」已停用", 0},
      {{"delete", "南区/一区.txt"}, "", "（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）", 1},
      {{"login", "测试账号"}, std::string(FakeCloudService::kPassword) + "\n", "云端同步完成：成功 1 个", 0},
      {{"cloud-address", "南区/一区.txt"}, "", "云端地址：" + cloud.cloud_base() + "/", 0},
      {{"frobnicate"}, "", "未知命令：frobnicate", 1},
      {{"--dir", path_to_utf8(dir_.path()), "sites"}, "", "demo", 0},
  };
  for (const Case& c : cases) {
    const CtlRun run = ctl(c.words, c.input);
    EXPECT_EQ(run.status, c.status) << c.words.front() << "\n" << run.output;
    EXPECT_TRUE(has(run, c.line)) << c.words.front() << "\n" << run.output;
  }
  // What ctl did is in the instance's log as well.
  EXPECT_NE(instance_->output().find("站点「demo」已停用"), std::string::npos);
  EXPECT_EQ(instance_->output().find(FakeCloudService::kPassword), std::string::npos);

  const CtlRun quit = ctl({"quit"});
  EXPECT_EQ(quit.status, 0) << quit.output;
  EXPECT_EQ(instance_->wait(20s), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".quorlo_list_web_server.sock"));
  // The program gives a new site the lowest free port of the range: this
  // test program's ports begin there (cmake/test_ports.cmake).
  const AppConfig saved = load_config(dir_.path());
  ASSERT_EQ(saved.sites.size(), 1u);
  EXPECT_TRUE(test_port_slice().contains(saved.sites.front().port)) << saved.sites.front().port;

  const CtlRun none = ctl({"status"});
  EXPECT_EQ(none.status, 3);
  EXPECT_TRUE(has(none, "中没有正在运行的本程序")) << none.output;
  EXPECT_EQ(ctl({}).status, 2);
}

// Root may open any file, so the socket's mode alone would not keep it out:
// ctl checks whose socket it reached before it sends anything, and the
// instance checks who connected (control_socket_test.cpp shows that side).
class CtlOtherUser : public CtlProgram {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a second user";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    nobody_ = nobody->pw_uid;
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);  // others may pass and look
  }
  unsigned nobody_ = 0;
};

TEST_F(CtlOtherUser, OnlyTheSameUserOrRootForTheDirectorysOwner) {
  install();
  std::filesystem::create_directories(dir_ / "config-home");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
    if (chown(entry.path().c_str(), nobody_, nobody_) != 0) FAIL() << entry.path();
  }
  ASSERT_EQ(chown(dir_.path().c_str(), nobody_, nobody_), 0);

  // The instance runs as nobody in nobody's directory, as a packaged
  // service runs in its state directory: root's ctl reaches it, and so does
  // nobody's own.
  start_instance(nobody_);
  const CtlRun as_root = ctl({"status"});
  EXPECT_EQ(as_root.status, 0) << as_root.output;
  EXPECT_TRUE(has(as_root, "列表服务：监听中")) << as_root.output;
  EXPECT_EQ(ctl({"status"}, "", nobody_).status, 0);

  // In a directory of root's, a socket of nobody's is a stranger's: root's
  // ctl sends nothing to it.
  ASSERT_EQ(chown(dir_.path().c_str(), 0, 0), 0);
  const CtlRun stranger = ctl({"status"});
  EXPECT_EQ(stranger.status, 4) << stranger.output;
  EXPECT_TRUE(has(stranger, "控制通道的另一端属于用户 " + std::to_string(nobody_))) << stranger.output;
  EXPECT_FALSE(has(stranger, "列表服务："));
  instance_->request_stop();
  EXPECT_EQ(instance_->wait(20s), 0);

  // The instance runs as root; nobody cannot even open the socket.
  start_instance();
  const CtlRun as_nobody = ctl({"status"}, "", nobody_);
  EXPECT_EQ(as_nobody.status, 4) << as_nobody.output;
  EXPECT_TRUE(has(as_nobody, "无权连接")) << as_nobody.output;
  instance_->request_stop();
  EXPECT_EQ(instance_->wait(20s), 0);
}

}  // namespace
}  // namespace qlws::test
