// Start-up as the app core runs it: the public address (found, typed or
// missing) and the lines the log starts with.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "common/product.hpp"

namespace qlws::test {
namespace {

class Startup : public AppFixture {
 protected:
  App& make_app_without_address(AppConfig config = {}) {
    auto made = prepare_directories(dir_.path());
    EXPECT_TRUE(made);
    paths_ = *made;
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    AppOptions options;
    options.discover_address = [] { return std::optional<std::string>(); };
    app_ = std::make_unique<App>(ui_, paths_, load_startup_config(paths_), options);
    return *app_;
  }
  std::string web_dir_line() const {
    return "本地网页站点目录：" + path_to_utf8(paths_.web_dir) + "（每个子文件夹为一个站点）";
  }
};

TEST_F(Startup, LinesInOrderWithADiscoveredAddress) {
  autostart_ = AutostartPort{[] { return false; }, [](bool) { return Status{}; }};
  App& app = make_app();
  app.write_startup_lines(AddressOutcome::Discovered);
  const auto lines = ui_.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].text, "欢迎使用 " + std::string(kProductTitle) + "，官网：" +
                               maker_site_display_name() + " 群号：" + std::string(kUserGroupNumber));
  const std::vector<std::string> rest = {
      ui_.hint,
      "本机地址（外网）：203.0.113.9",
      "开机自动运行&闪退崩溃自动启动：未开启（可在右下角勾选开启）",
      "云端模式：未登录（登录成功后自动开启并同步）",
      web_dir_line(),
  };
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(lines[i + 1].text, rest[i]);
  for (const auto& line : lines) EXPECT_FALSE(line.text.starts_with("[警告]")) << line.text;
  EXPECT_EQ(lines[0].colour, kLogBlue);
  EXPECT_EQ(lines[4].colour, kLogRed);  // "未登录" is a failure word
  // The cloud label and the login button were set before the lines.
  EXPECT_EQ(ui_.login_buttons, std::vector<std::string>{"登录"});
  EXPECT_EQ(ui_.cloud_statuses.back().first, "登录后可用云端");
}

// A config.json that gave the defaults is not dropped in silence: the warning
// follows the welcome line, and a start that ends for want of an address
// (the file's server_ip was lost with it) still shows it.
TEST_F(Startup, ConfigThatGaveTheDefaultsIsReported) {
  const std::string broken = R"({"port": 9600, "server_ip": "203.0.113.5",})";
  for (const bool address_found : {true, false}) {
    TempDir dir;
    auto made = prepare_directories(dir.path());
    ASSERT_TRUE(made);
    write_file(dir.path() / "config.json", broken);
    FakeUi ui;
    AppOptions options;
    options.discover_address = [&] { return address_found ? discovered_ : std::nullopt; };
    App app(ui, *made, load_startup_config(*made), options);
    const std::string expected = "[警告] 配置文件 " + path_to_utf8(dir.path() / "config.json") +
                                 " 无效（第 1 行第 43 列：JSON 语法错误），本次使用默认设置；"
                                 "原文件已另存为 config.json.invalid";
    if (address_found) {
      app.write_startup_lines(app.resolve_host_address(false));
      ASSERT_GE(ui.line_texts().size(), 2u);
      EXPECT_EQ(ui.line_texts()[1], expected);
    } else {
      ASSERT_EQ(app.resolve_host_address(false), AddressOutcome::Unavailable);
      app.write_config_warning();
      app.write_config_warning();
      EXPECT_EQ(ui.line_texts(), std::vector<std::string>{expected});
    }
    EXPECT_EQ(read_file(dir.path() / "config.json.invalid"), broken);
  }
}

TEST_F(Startup, TypedAddressIsCheckedSavedAndAnnounced) {
  AppConfig config;
  config.server_ip = "10.0.0.1";
  App& app = make_app_without_address(config);
  ui_.answers = {FakeUi::Text{"1.2.3.4:8080"}, FakeUi::Text{" 192.168.1.10 "}};
  EXPECT_EQ(app.resolve_host_address(true), AddressOutcome::Typed);
  ASSERT_EQ(ui_.text_prompts.size(), 2u);
  EXPECT_EQ(ui_.text_prompts[0].title, "填写服务器 IP");
  EXPECT_EQ(ui_.text_prompts[0].prompt, "未获取到公网 IP，请填写当前服务器 IP：");
  EXPECT_EQ(ui_.text_prompts[0].initial, "10.0.0.1");
  EXPECT_EQ(ui_.text_prompts[1].initial, "1.2.3.4:8080");  // what was typed, to correct
  EXPECT_EQ(ui_.dialog_texts(),
            std::vector<std::string>{"IP 格式无效，请填写有效的 IPv4 地址，不要包含端口。"});
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Warning);
  EXPECT_EQ(stored_config().server_ip, "192.168.1.10");

  app.write_startup_lines(AddressOutcome::Typed);
  const auto lines = ui_.line_texts();
  ASSERT_EQ(lines.size(), 6u);  // no autostart line on this front end
  EXPECT_EQ(lines[2], "未能获取公网 IP，当前使用手填服务器地址：192.168.1.10");
  EXPECT_EQ(lines[3], "请确认填写的是当前服务器可访问的 IP，并检查端口及防火墙。");
}

TEST_F(Startup, CancelledAddressDialog) {
  App& app = make_app_without_address();
  ui_.answers = {FakeUi::Text{std::nullopt}};
  EXPECT_EQ(app.resolve_host_address(true), AddressOutcome::Cancelled);
}

TEST_F(Startup, WithoutATerminalTheStoredAddressStandsIn) {
  struct Case {
    std::string server_ip;
    AddressOutcome outcome;
  } cases[] = {{"198.51.100.20", AddressOutcome::Typed},
               {"", AddressOutcome::Unavailable},
               {"224.0.0.1", AddressOutcome::Unavailable},
               {"1.2.3.4:80", AddressOutcome::Unavailable}};
  for (const auto& c : cases) {
    TempDir dir;
    auto paths = prepare_directories(dir.path());
    ASSERT_TRUE(paths);
    AppConfig config;
    config.server_ip = c.server_ip;
    AppOptions options;
    options.discover_address = [] { return std::optional<std::string>(); };
    FakeUi ui;
    App app(ui, *paths, config, options);
    EXPECT_EQ(app.resolve_host_address(false), c.outcome) << c.server_ip;
    EXPECT_TRUE(ui.text_prompts.empty());
    if (c.outcome == AddressOutcome::Typed) {
      EXPECT_EQ(app.state().host_address, c.server_ip);
    }
  }
}

TEST_F(Startup, StoredSessionShowsLoggedInAndTheUserName) {
  AppConfig config;
  config.cloud_mode = true;
  config.cloud_username = "operator";
  config.list_token = "token";
  config.api_base = "http://127.0.0.1:9/api/api.php";  // nothing listens there
  App& app = make_app(config);
  app.write_startup_lines(AddressOutcome::Discovered);
  EXPECT_EQ(ui_.line_texts().at(3), "云端模式：已登录（operator）");
  EXPECT_EQ(ui_.login_buttons.front(), "已登录");
  // The resumed session's synchronisation reports back (it fails: no service).
  for (int i = 0; i < 300 && ui_.brought_to_front == 0; ++i) {
    app.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(ui_.brought_to_front, 1);
}

TEST_F(Startup, CloudModeWithoutTokenIsLoggedOut) {
  AppConfig config;
  config.cloud_mode = true;
  App& app = make_app(config);
  app.write_startup_lines(AddressOutcome::Discovered);
  EXPECT_EQ(ui_.line_texts().at(3), "云端模式：未登录（登录成功后自动开启并同步）");
  EXPECT_EQ(ui_.login_buttons.front(), "登录");
}

}  // namespace
}  // namespace qlws::test
