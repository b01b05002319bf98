// Commands sent with ctl, as the UI thread runs them: the answer holds what
// the command printed and the log lines it caused (also after it returned),
// never the services' traffic; questions need --yes even on a terminal; a
// login takes the password that came with the request.
#include <gtest/gtest.h>

#include <sstream>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "settings/stored_token.hpp"
#include "main/console/control/control_session.hpp"
#include "platform/secret_store.hpp"
#include "support/app_ticks.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::FakeCloudService;

struct Answer {
  std::string text;
  std::optional<int> status;
  CommandOutcome outcome;
};

class ControlSession : public ::testing::Test {
 protected:
  // The App on `config`, its views filled, with a terminal when `terminal`.
  void make(AppConfig config = {}, bool terminal = false) {
    paths_ = *prepare_directories(dir_.path());
    config.port = test::free_service_port();
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    ui_ = std::make_unique<ConsoleUi>(out_, input_, ConsoleOptions{false, terminal});
    AppOptions options;
    options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.9"); };
    options.is_port_free = test::slice_port_probe();
    app_ = std::make_unique<App>(*ui_, paths_, load_config(paths_.program_dir), options);
    EXPECT_TRUE(test::discover_address_now(*app_));
    app_->refresh_views();
    commands_ = std::make_unique<ConsoleCommands>(*app_, *ui_);
  }

  Answer send(std::vector<std::string> words, std::optional<std::string> password = std::nullopt) {
    PendingControl pending{{std::move(words), std::move(password)}, std::make_shared<ControlReply>()};
    Answer answer;
    answer.outcome = run_control_command(pending, *commands_, *ui_, *app_, stop_);
    const AnswerPiece piece = pending.reply->take(std::chrono::milliseconds(0));
    answer.text = piece.text;
    answer.status = piece.status;
    return answer;
  }

  static bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

  test::TempDir dir_;
  AppPaths paths_;
  std::ostringstream out_;  // the instance's own output: its log
  std::shared_ptr<LineInput> input_ = std::make_shared<LineInput>();
  std::unique_ptr<ConsoleUi> ui_;
  std::unique_ptr<App> app_;
  std::unique_ptr<ConsoleCommands> commands_;
  std::atomic<bool> stop_{false};
};

TEST_F(ControlSession, TheAnswerIsTheCommandsOutputAndTheLinesItCaused) {
  make();
  test::write_file(paths_.list_dir / "a.txt", "A");
  app_->start_list_service();
  const std::uint16_t port = app_->state().config.port;
  // A request answered before the command: its line is waiting in the queue
  // and reaches the log during the command, but it is no part of the answer.
  ASSERT_EQ(test::http_get(port, "/a.txt").status, 200);

  const Answer status = send({"status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(has(status.text, "列表服务：监听中（端口 " + std::to_string(port) + "）")) << status.text;
  EXPECT_FALSE(has(status.text, "请求 a.txt")) << status.text;
  EXPECT_TRUE(has(out_.str(), "请求 a.txt（/a.txt），返回 200")) << out_.str();
  EXPECT_FALSE(has(out_.str(), "列表服务：")) << "the answer is not printed by the instance";

  const Answer created = send({"site-new", "demo"});
  EXPECT_EQ(created.status, 0);
  EXPECT_TRUE(has(created.text, "已创建站点「demo」")) << created.text;
  EXPECT_TRUE(has(created.text, "[网页:demo] HTTP 已启动 http://203.0.113.9:")) << created.text;
  EXPECT_TRUE(has(out_.str(), "[网页:demo] HTTP 已启动")) << "log lines stay in the log too";

  const Answer wrong = send({"start", "80"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(has(wrong.text, "端口必须在 9588–9999 之间")) << wrong.text;

  EXPECT_EQ(send({"quit"}).outcome, CommandOutcome::Quit);
}

TEST_F(ControlSession, QuestionsNeedYesEvenWhenTheInstanceHasATerminal) {
  make({}, true);
  test::write_file(paths_.list_dir / "a.txt", "A");
  input_->push("1");  // would answer 是 if the question went to the terminal

  const Answer refused = send({"delete", "a.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(has(refused.text, "（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）")) << refused.text;
  EXPECT_TRUE(std::filesystem::exists(paths_.list_dir / "a.txt"));
  EXPECT_EQ(input_->next(std::chrono::milliseconds(0)), "1") << "the terminal's input was left alone";

  const Answer deleted = send({"delete", "--yes", "a.txt"});
  EXPECT_EQ(deleted.status, 0) << deleted.text;
  EXPECT_FALSE(std::filesystem::exists(paths_.list_dir / "a.txt"));

  const Answer editor = send({"edit", "--editor", "无此文件.txt"});
  EXPECT_EQ(editor.status, 1);
}

TEST_F(ControlSession, LoginTakesThePasswordOfTheRequestAndWaitsForTheSync) {
  FakeCloudService cloud;
  AppConfig config;
  config.api_base = cloud.api_base();
  config.cloud_base = cloud.cloud_base();
  make(config);
  test::write_file(paths_.list_dir / path_from_utf8("一区.txt"), "[一区]\n");

  const Answer no_password = send({"login", "测试账号"});
  EXPECT_EQ(no_password.status, 1);
  EXPECT_TRUE(has(no_password.text, "没有收到密码，未登录。")) << no_password.text;

  const Answer wrong = send({"login", "测试账号"}, "错的");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_TRUE(has(wrong.text, "云端登录失败：")) << wrong.text;

  const Answer login = send({"login", "测试账号"}, std::string(FakeCloudService::kPassword));
  EXPECT_EQ(login.status, 0) << login.text;
  EXPECT_TRUE(has(login.text, "登录成功（测试账号）")) << login.text;
  EXPECT_TRUE(has(login.text, "云端同步完成：成功 1 个")) << login.text;
  EXPECT_FALSE(has(login.text + out_.str(), FakeCloudService::kPassword));
  EXPECT_TRUE(app_->logged_in());

  // Logged out, no user name is stored: nobody is there to ask for one.
  EXPECT_EQ(send({"logout"}).status, 0);
  const Answer nameless = send({"login"}, std::string(FakeCloudService::kPassword));
  EXPECT_EQ(nameless.status, 1);
  EXPECT_TRUE(has(nameless.text, "没有保存过云端账号，请在命令中给出用户名：login <用户名>")) << nameless.text;
}

#ifndef _WIN32
// A warning that a save sends from wherever it runs (the token cannot be
// protected) is the program's own: it is part of the answer and fails the command.
TEST_F(ControlSession, AWarningOfTheLoginReachesTheAnswer) {
  test::TempDir keys;
  const auto saved = secret_key_path().parent_path();
  set_secret_key_directory(keys.path());
  test::write_file(keys.path() / "token.key", std::string(32, 'k'));
  std::filesystem::permissions(keys.path() / "token.key", std::filesystem::perms(0644));  // refused
  reset_secret_warning_for_testing();

  FakeCloudService cloud;
  AppConfig config;
  config.api_base = cloud.api_base();
  config.cloud_base = cloud.cloud_base();
  make(config);
  const Answer login = send({"login", "测试账号"}, std::string(FakeCloudService::kPassword));
  EXPECT_EQ(login.status, 1);
  EXPECT_TRUE(has(login.text, "[警告] 无法保护云端登录令牌")) << login.text;

  set_secret_key_directory(saved);
  reset_secret_warning_for_testing();
}
#endif

}  // namespace
}  // namespace qlws
