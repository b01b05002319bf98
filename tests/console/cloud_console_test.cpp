// The console's cloud commands and its login prompt, in process: a ConsoleUi
// on a string stream, the App and the fake cloud service.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "common/paths.hpp"
#include "main/app/startup.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "support/app_ticks.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::FakeCloudService;

// An empty `expected` means that the login is cancelled.
struct LoginCase {
  const char* what;
  bool interactive;
  std::optional<std::string> given;  // the user name given with the command
  std::string stored;                // the stored user name
  std::vector<std::string> lines;    // typed or piped, in order
  std::optional<LoginInput> expected;
};

class ConsoleLogin : public ::testing::TestWithParam<LoginCase> {};

TEST_P(ConsoleLogin, AsksForWhatIsMissingAndNeverShowsThePassword) {
  const LoginCase& c = GetParam();
  SCOPED_TRACE(c.what);
  std::ostringstream out;
  auto input = std::make_shared<LineInput>();
  for (const auto& line : c.lines) input->push(line);
  // Closing the input marks its end, so a prompt that has used up the lines is cancelled, as in
  // the row without any.
  input->close();
  ConsoleUi ui(out, input, {false, c.interactive});
  // The name is handed over before the question is asked, so the first line is left to be the
  // password.
  if (c.given) ui.give_text_answer(*c.given);
  const auto got = ui.ask_login(c.stored);
  ui.flush();
  // This must stop the test on a mismatch, because both optionals are dereferenced below.
  ASSERT_EQ(got.has_value(), c.expected.has_value());
  if (got) {
    EXPECT_EQ(got->username, c.expected->username);
    EXPECT_EQ(got->password, c.expected->password);
  }
  // The passwords that aren't blank start with 秘 and no user name contains it, so finding it means
  // that a password was printed.
  EXPECT_EQ(out.str().find("秘"), std::string::npos) << out.str();
}

// Names are trimmed (" 名 " gives 名) while passwords are kept as typed, even three spaces. In the
// last row 秘5 is consumed along with the blank name, then both are asked for again and 名 with 秘6
// is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleLogin,
    ::testing::Values(
        LoginCase{"piped: name given", false, "测试账号", "", {"秘 密"}, LoginInput{"测试账号", "秘 密"}},
        LoginCase{"piped: stored name", false, std::nullopt, "存的", {"秘1"}, LoginInput{"存的", "秘1"}},
        LoginCase{
            "piped: no name anywhere", false, std::nullopt, "", {" 名 ", "秘2"}, LoginInput{"名", "秘2"}},
        LoginCase{"piped: spaces are a password", false, "名", "", {"   "}, LoginInput{"名", "   "}},
        LoginCase{"piped: empty password cancels", false, "名", "", {"", "秘3"}, std::nullopt},
        LoginCase{"piped: input ended", false, "名", "", {}, std::nullopt},
        LoginCase{"terminal: Enter keeps the stored name",
                  true,
                  std::nullopt,
                  "存的",
                  {"", "秘4"},
                  LoginInput{"存的", "秘4"}},
        LoginCase{"terminal: blank name asks again",
                  true,
                  std::nullopt,
                  "",
                  {" ", "秘5", "名", "秘6"},
                  LoginInput{"名", "秘6"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The console over an App whose cloud settings use the fake service.
class ConsoleCloud : public ::testing::Test {
 protected:
  // The App gets its settings through load_config, so the fake service's addresses must be saved
  // first. EXPECT is used since ASSERT can't return from a constructor.
  ConsoleCloud() {
    paths_ = *prepare_directories(dir_.path());
    AppConfig config;
    config.api_base = cloud_.api_base();
    config.cloud_base = cloud_.cloud_base();
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    app_ = std::make_unique<App>(ui_, paths_, load_config(paths_.program_dir));
    commands_ = std::make_unique<ConsoleCommands>(*app_, ui_);
  }

  // Returns just what was printed during the call; output from later ticks has to be looked for in
  // out_.
  std::string run(std::string_view line) {
    const std::size_t before = out_.str().size();
    commands_->run(line);
    return out_.str().substr(before);
  }

  // Ticks until the output shows `text`; fails after a minute.
  bool tick_until(std::string_view text) {
    // The search covers all output since the test began, so a text printed earlier succeeds at
    // once.
    if (test::tick_until(*app_, [&] { return out_.str().find(text) != std::string::npos; })) return true;
    ADD_FAILURE() << "never printed: " << text << "\n" << out_.str();
    return false;
  }

  // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void login() {
    // The password is queued before the command runs, ready for the prompt.
    input_->push(std::string(FakeCloudService::kPassword));
    run("login 测试账号");
    ASSERT_TRUE(tick_until("云端同步完成"));
  }

  // Order matters: ui_ is built from out_ and input_, and commands_ and app_ are destroyed before
  // the console, service and directory they use.
  test::TempDir dir_;
  FakeCloudService cloud_;
  AppPaths paths_;
  std::ostringstream out_;
  std::shared_ptr<LineInput> input_ = std::make_shared<LineInput>();
  ConsoleUi ui_{out_, input_, {false, false}};
  std::unique_ptr<App> app_;
  std::unique_ptr<ConsoleCommands> commands_;
};

TEST_F(ConsoleCloud, LoggedOutCommandsSayWhatIsMissing) {
  EXPECT_EQ(run("sync"), "同步列表需要先登录云端（login）。\n");
  EXPECT_EQ(run("logout"), "当前未登录云端。\n");
  EXPECT_EQ(run("download 南区"), "请先登录云端（login）。\n");
  EXPECT_EQ(run("delete-cloud 南区 --yes"), "请先登录云端（login）。\n");
  EXPECT_EQ(run("login 名 密码"), "用法：login [用户名]（密码在提示后输入，不要写在命令行上）\n");
  // The refusals are made locally, without a request to the service.
  EXPECT_TRUE(cloud_.actions().empty());
}

TEST_F(ConsoleCloud, LoginThenCommandsOnNamedRows) {
  // Both lists exist before the login so that its sync meets them: 云端甲 is cloud list 0, and the
  // uploaded file becomes list 1.
  test::write_file(paths_.list_dir / path_from_utf8("一区.txt"), "[一区]\n");
  cloud_.add_list("云端甲", "[甲]\n");
  ASSERT_NO_FATAL_FAILURE(login());
  EXPECT_EQ(out_.str().find(FakeCloudService::kPassword), std::string::npos);
  for (const auto& action : cloud_.actions()) {
    // An empty token would be found at position 0 of any output and fail the check.
    if (!action.token.empty()) {
      EXPECT_EQ(out_.str().find(action.token), std::string::npos);
    }
  }
  EXPECT_NE(run("login").find("已登录云端（测试账号）"), std::string::npos);

  const std::string suffix = cloud_.lists()[1].access_suffix;  // 一区.txt, created by the sync
  EXPECT_NE(
      run("cloud-address 一区.txt").find("] 云端地址：" + cloud_.cloud_base() + "/" + suffix + ".txt"),
      std::string::npos);
  EXPECT_NE(
      run("cloud-address 云端甲").find(cloud_.cloud_base() + "/" + cloud_.lists()[0].access_suffix + ".txt"),
      std::string::npos);
  EXPECT_EQ(run("cloud-address 无此列表"), "没有名为“无此列表”的列表文件或云端列表。\n");
  // The sync has already uploaded 一区.txt, yet download doesn't accept its name, while
  // cloud-address above takes local files and cloud lists alike.
  EXPECT_EQ(run("download 一区.txt"), "没有名为“一区.txt”的云端列表（lists 可查看）。\n");
  EXPECT_EQ(run("download"), "用法：download <云端列表名>\n");

  // Without a terminal the question is cancelled unless --yes answered it.
  EXPECT_NE(run("delete-cloud 云端甲").find("确定删除云端列表“云端甲”吗？"), std::string::npos);
  // A tick gives a deletion started by mistake the chance to show up in the count.
  app_->tick();
  EXPECT_EQ(cloud_.count("list_delete"), 0u);
  run("delete-cloud 云端甲 --yes");
  // The deletion finishes during later ticks, so the list count is read only after its message.
  ASSERT_TRUE(tick_until("已同步删除云端副列表：云端甲"));
  EXPECT_EQ(cloud_.lists().size(), 1u);

  run("logout");
  EXPECT_NE(out_.str().find("已退出云端登录"), std::string::npos);
  EXPECT_EQ(ui_.login_button(), "登录");
}

}  // namespace
}  // namespace qlws
