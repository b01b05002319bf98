// Start-up as the app core runs it: the lines the log starts with, the
// public address (found, stored, typed or missing) found in the background
// while the services serve, its retries and changes, and the update check
// made at start.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "app/app_fixture.hpp"
#include "common/product.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "support/http_client.hpp"

namespace qlws::test {
namespace {

using namespace std::chrono_literals;

class Startup : public AppFixture {
 protected:
  // An App on `config` whose discovery answers what `answer_` holds at the
  // moment (counted in `runs_`), on the test clock, with the list service on
  // a free port, in `where` (the fixture's directory by default) and showing
  // on `ui` (ui_ by default). Nothing started yet.
  App& make_app_answering(AppConfig config = {}, FakeUi* ui = nullptr, std::filesystem::path where = {}) {
    ui_in_use_ = ui ? ui : &ui_;
    runs_ = 0;
    auto made = prepare_directories(where.empty() ? dir_.path() : where);
    EXPECT_TRUE(made);
    paths_ = *made;
    config.port = free_service_port();
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    AppOptions options;
    options.discover_address = [this](HttpCancel&) {
      ++runs_;
      std::lock_guard lock(answer_mutex_);
      return answer_;
    };
    options.steady_now = [this] { return test_now_; };
    options.check_update_at_start = [this](HttpCancel&) { return update_result_; };
    options.offer_update = offer_;
    options.is_port_free = slice_port_probe();
    app_ = std::make_unique<App>(*ui_in_use_, paths_, load_startup_config(paths_, options.is_port_free), options);
    return *app_;
  }

  // Start-up as the front ends run it, up to the outcome of the first run
  // of discovery.
  void start_up(bool can_ask) {
    app_->write_startup_lines();
    app_->start_list_service();
    app_->refresh_views();
    app_->start_address_discovery(can_ask);
    ASSERT_TRUE(tick_until(*app_, [&] { return runs_ >= 1 && !app_->discovering_address(); }));
  }

  void answer(std::optional<std::string> address) {
    std::lock_guard lock(answer_mutex_);
    answer_ = std::move(address);
  }

  // Moves the test clock on and ticks until the run due then has been applied.
  void advance_to_next_run(std::chrono::milliseconds by) {
    const int before = runs_;
    test_now_ += by;
    ASSERT_TRUE(tick_until(*app_, [&] { return runs_ == before + 1 && !app_->discovering_address(); }));
  }

  std::string web_dir_line() const {
    return "本地网页站点目录：" + path_to_utf8(paths_.web_dir) + "（每个子文件夹为一个站点）";
  }
  std::vector<std::string> lines_from(std::size_t first) const {
    const auto all = ui_in_use_->line_texts();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
  }

  FakeUi* ui_in_use_ = &ui_;
  std::mutex answer_mutex_;
  std::optional<std::string> answer_;
  std::atomic<int> runs_ = 0;
  UpdateCheckResult update_result_ = UpToDate{"1.9.0"};
  std::function<void(DialogPort&, const UpdateInfo&)> offer_;
};

TEST_F(Startup, LinesInOrderWithADiscoveredAddress) {
  autostart_ = AutostartPort{[] { return false; }, [](bool) { return Status{}; }};
  App& app = make_app();
  app.write_startup_lines();
  const auto lines = ui_.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].text, "欢迎使用 " + std::string(kProductTitle) + "，官网：" +
                               maker_site_display_name() + " 群号：" + std::string(kUserGroupNumber));
  const std::vector<std::string> rest = {
      ui_.hint,
      "本机地址（外网）：203.0.113.9",
      "开机自动运行&闪退崩溃自动启动：未开启（可在右下角勾选开启）",
      "云端模式：未登录（登录成功后自动开启并同步）",
      web_dir_line(),
      "访问日志：" + path_to_utf8(access_log_folder(paths_.program_dir)) + "（每天一个文件，保留 30 天）",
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
// follows the welcome line, and the address line says that none is known.
TEST_F(Startup, ConfigThatGaveTheDefaultsIsReported) {
  const std::string broken = R"({"port": 9600, "server_ip": "203.0.113.5",})";
  auto made = prepare_directories(dir_.path());
  ASSERT_TRUE(made);
  write_file(dir_.path() / "config.json", broken);
  App app(ui_, *made, load_startup_config(*made), AppOptions{});
  app.write_startup_lines();
  const auto lines = ui_.line_texts();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "[警告] 配置文件 " + path_to_utf8(dir_.path() / "config.json") +
                          " 无效（第 1 行第 43 列：JSON 语法错误），本次使用默认设置；"
                          "原文件已另存为 config.json.invalid");
  EXPECT_EQ(lines[3], "正在获取公网 IP，获取到之前显示和复制的地址暂用 127.0.0.1");
  EXPECT_EQ(read_file(dir_.path() / "config.json.invalid"), broken);
}

// The address is known at once (the stored one, or none), the services start
// with it, and discovery's outcome follows in the background. Only with
// nothing stored and somebody to ask is there a question.
TEST_F(Startup, AddressOutcomes) {
  const std::string pending_stored = "正在获取公网 IP，获取到之前暂用已保存的服务器 IP：198.51.100.20";
  const std::string pending_none = "正在获取公网 IP，获取到之前显示和复制的地址暂用 127.0.0.1";
  const std::string typed_first = "未能获取公网 IP，当前使用手填服务器地址：198.51.100.20";
  const std::string typed_second = "请确认填写的是当前服务器可访问的 IP，并检查端口及防火墙。";
  struct Case {
    const char* name;
    std::string server_ip;
    std::optional<std::string> discovered;
    bool can_ask;
    std::string address_line;            // the start-up line about the address
    std::string started_at;              // the address in the list service's start line
    std::vector<std::string> afterwards;  // the lines discovery's outcome adds
    std::string host;                    // host_address in the end
  } cases[] = {
      {"stored, found", "198.51.100.20", "203.0.113.9", true, pending_stored, "198.51.100.20",
       {"本机地址（外网）：203.0.113.9"}, "203.0.113.9"},
      {"stored, not found", "198.51.100.20", std::nullopt, true, pending_stored, "198.51.100.20",
       {typed_first, typed_second}, "198.51.100.20"},
      {"stored, trimmed, not found", " 198.51.100.20 ", std::nullopt, false, pending_stored, "198.51.100.20",
       {typed_first, typed_second}, "198.51.100.20"},
      {"nothing stored, found", "", "203.0.113.9", true, pending_none, "127.0.0.1",
       {"本机地址（外网）：203.0.113.9"}, "203.0.113.9"},
      {"nothing usable stored, nobody to ask", "224.0.0.1", std::nullopt, false, pending_none, "127.0.0.1",
       {"[警告] 未能获取公网 IP，也没有可用的服务器 IP：服务照常运行，显示和复制的地址暂用 127.0.0.1，"
        "获取到公网 IP 后自动换上（每隔几分钟重试）。也可在 {config} 中把 server_ip 设为本服务器的 "
        "IPv4 地址后重新启动。"},
       "127.0.0.1"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    AppConfig config;
    config.server_ip = c.server_ip;
    App& app = make_app_answering(config, &ui, dir_ / std::to_string(++index));
    answer(c.discovered);
    start_up(c.can_ask);
    ASSERT_TRUE(tick_until(app, [&] { return ui.line_texts().size() >= 7u + c.afterwards.size(); }, 10s))
        << testing::PrintToString(ui.line_texts());
    const auto lines = ui.line_texts();
    EXPECT_EQ(lines[2], c.address_line);
    const std::string started = "[列表] HTTP 已启动 http://" + c.started_at + ":" +
                                std::to_string(app.state().config.port) + "（列表服务）";
    EXPECT_EQ(lines[6], started);
    std::vector<std::string> afterwards = c.afterwards;
    for (std::string& line : afterwards) {
      if (auto at = line.find("{config}"); at != std::string::npos) {
        line.replace(at, 8, path_to_utf8(paths_.program_dir / "config.json"));
      }
    }
    EXPECT_EQ(lines_from(7), afterwards);
    EXPECT_EQ(app.state().host_address, c.host);
    EXPECT_TRUE(ui.text_prompts.empty());
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(stored_config().server_ip, c.server_ip) << "discovery never writes server_ip";
    app_.reset();
  }
}

// Nothing stored and somebody there: the question comes once the services
// serve, they serve while it is open, and the answer is checked, saved and
// used.
TEST_F(Startup, WithNothingStoredTheAddressIsAskedWhileTheServicesServe) {
  App& app = make_app_answering();
  write_file(list_file("servers.txt"), "list");
  std::vector<int> served_while_asking;
  ui_.during_dialog = [&] {
    if (!ui_.text_prompts.empty() && ui_.dialogs.empty()) {
      served_while_asking.push_back(http_get(app.state().config.port, "/servers.txt").status);
      app.tick();
    }
  };
  ui_.answers = {FakeUi::Text{"1.2.3.4:8080"}, FakeUi::Text{" 192.168.1.10 "}};
  start_up(true);
  ASSERT_TRUE(tick_until(app, [&] { return ui_.answers.empty(); }, 10s));
  EXPECT_EQ(served_while_asking, std::vector<int>{200});
  ASSERT_EQ(ui_.text_prompts.size(), 2u);
  EXPECT_EQ(ui_.text_prompts[0].title, "填写服务器 IP");
  EXPECT_EQ(ui_.text_prompts[0].prompt, "未获取到公网 IP，请填写当前服务器 IP：");
  EXPECT_EQ(ui_.text_prompts[0].initial, "");
  EXPECT_EQ(ui_.text_prompts[1].initial, "1.2.3.4:8080");  // what was typed, to correct
  EXPECT_EQ(ui_.dialog_texts(),
            std::vector<std::string>{"IP 格式无效，请填写有效的 IPv4 地址，不要包含端口。"});
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Warning);
  EXPECT_EQ(stored_config().server_ip, "192.168.1.10");
  EXPECT_EQ(app.state().host_address, "192.168.1.10");
  EXPECT_EQ(app.address_source(), AddressSource::Typed);
  const auto lines = ui_.line_texts();
  EXPECT_EQ(lines.back(), "请确认填写的是当前服务器可访问的 IP，并检查端口及防火墙。");
  EXPECT_EQ(lines[lines.size() - 2], "未能获取公网 IP，当前使用手填服务器地址：192.168.1.10");
  // A copied address carries the typed one.
  app.copy_local_address("servers.txt");
  EXPECT_EQ(ui_.clipboard.back(), "http://192.168.1.10:" + std::to_string(app.state().config.port) + "/servers.txt");
}

// A cancelled question no longer ends the program: it serves on, says which
// address it shows, and takes the public one once discovery finds it.
TEST_F(Startup, ACancelledQuestionLeavesTheProgramServing) {
  App& app = make_app_answering();
  write_file(list_file("servers.txt"), "list");
  ui_.answers = {FakeUi::Text{std::nullopt}};
  start_up(true);
  ASSERT_TRUE(tick_until(app, [&] { return ui_.answers.empty(); }, 10s));
  app.tick();
  EXPECT_FALSE(app.exiting());
  EXPECT_EQ(ui_.exits, 0);
  EXPECT_EQ(http_get(app.state().config.port, "/servers.txt").status, 200);
  EXPECT_EQ(app.state().host_address, "127.0.0.1");
  EXPECT_TRUE(ui_.line_texts().back().starts_with("[警告] 未能获取公网 IP，也没有可用的服务器 IP：服务照常运行"))
      << ui_.line_texts().back();
  EXPECT_EQ(stored_config().server_ip, "");

  // Later runs ask nobody; the one that finds the address puts it in use.
  advance_to_next_run(5min);
  EXPECT_EQ(ui_.text_prompts.size(), 1u);
  answer("203.0.113.9");
  advance_to_next_run(5min);
  EXPECT_EQ(ui_.line_texts().back(), "本机地址（外网）：203.0.113.9");
  EXPECT_EQ(app.state().host_address, "203.0.113.9");
}

// While discovery fails it runs again every retry interval, saying nothing
// more; once it finds the address it checks now and then, and a change is
// told and shown everywhere.
TEST_F(Startup, DiscoveryRetriesAndNoticesAChangedAddress) {
  AppConfig config;
  config.server_ip = "198.51.100.20";
  App& app = make_app_answering(config);
  start_up(true);
  const std::size_t told = ui_.line_texts().size();

  // Not before the retry interval has passed.
  test_now_ += 4min;
  for (int i = 0; i < 20; ++i) app.tick();
  EXPECT_EQ(runs_, 1);
  advance_to_next_run(1min);
  EXPECT_EQ(runs_, 2);
  EXPECT_EQ(ui_.line_texts().size(), told) << "a failed retry says nothing";

  answer("203.0.113.9");
  advance_to_next_run(5min);
  EXPECT_EQ(ui_.line_texts().back(), "本机地址（外网）：203.0.113.9");
  EXPECT_EQ(app.state().host_address, "203.0.113.9");

  // Found: the next look comes after the recheck interval.
  test_now_ += 29min;
  for (int i = 0; i < 20; ++i) app.tick();
  EXPECT_EQ(runs_, 3);
  const std::size_t before_same = ui_.line_texts().size();
  advance_to_next_run(1min);
  EXPECT_EQ(ui_.line_texts().size(), before_same) << "the same address again says nothing";

  // A failure after a success keeps the address found.
  answer(std::nullopt);
  advance_to_next_run(30min);
  EXPECT_EQ(app.state().host_address, "203.0.113.9");
  EXPECT_EQ(ui_.line_texts().size(), before_same);

  // The address changes: the log says so, the views are filled again, and
  // what is copied from now on carries the new address.
  write_file(list_file("new.txt"), "list");
  answer("198.51.100.77");
  advance_to_next_run(5min);
  EXPECT_EQ(ui_.line_texts().back(),
            "[警告] 本机公网地址已由 203.0.113.9 变为 198.51.100.77，此前复制的地址请换成新地址");
  ASSERT_FALSE(ui_.list_rows.empty());
  EXPECT_EQ(ui_.list_rows.back()[1], "new.txt") << "the list view was filled again";
  app.copy_local_address("new.txt");
  EXPECT_EQ(ui_.clipboard.back(), "http://198.51.100.77:" + std::to_string(app.state().config.port) + "/new.txt");
  EXPECT_TRUE(ui_.text_prompts.empty());
}

// The operator types an address while discovery finds one: the typed one is
// kept for the next start, the found one stays in use.
TEST_F(Startup, AnAddressFoundWhileTheQuestionIsOpenStaysInUse) {
  App& app = make_app_answering();
  bool found_meanwhile = false;
  ui_.during_dialog = [&] {
    answer("203.0.113.9");
    test_now_ += 5min;
    found_meanwhile = tick_until(app, [&] { return app.address_source() == AddressSource::Discovered; }, 10s);
  };
  ui_.answers = {FakeUi::Text{"192.168.1.10"}};
  start_up(true);
  ASSERT_TRUE(tick_until(app, [&] { return ui_.answers.empty(); }, 10s));
  EXPECT_TRUE(found_meanwhile);
  EXPECT_EQ(app.state().host_address, "203.0.113.9");
  EXPECT_EQ(stored_config().server_ip, "192.168.1.10");
  const auto lines = ui_.line_texts();
  EXPECT_EQ(lines[lines.size() - 2], "本机地址（外网）：203.0.113.9");
  EXPECT_EQ(lines.back(), "已保存服务器 IP：192.168.1.10（当前使用获取到的公网 IP 203.0.113.9）");
}

// The update check at start-up, applied on the tick: a failure is a warning
// line (and a balloon when the window is in the notification area), never a
// dialog; an update is offered while the services serve.
TEST_F(Startup, UpdateCheckAtStart) {
  struct Case {
    const char* name;
    UpdateCheckResult result;
    bool hidden;
    std::string line;
    bool balloon;
  } cases[] = {
      {"failed, window shown", UpdateCheckFailed{"更新获取失败：无法解析主机名 update.example"}, false,
       "[警告] 更新获取失败：无法解析主机名 update.example", false},
      {"failed, window hidden", UpdateCheckFailed{"更新获取失败：无法解析主机名 update.example"}, true,
       "[警告] 更新获取失败：无法解析主机名 update.example", true},
      {"up to date", UpToDate{"1.9.0"}, true, "已是最新版本（V1.9）", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUi ui;
    update_result_ = c.result;
    App& app = make_app_answering({}, &ui, dir_ / std::to_string(++index));
    app.write_startup_lines();
    app.start_list_service();
    if (c.hidden) app.hide_to_tray();
    app.start_update_check();
    ASSERT_TRUE(tick_until(app, [&] { return ui.line_texts().back() == c.line; }, 10s)) << ui.line_texts().back();
    EXPECT_TRUE(ui.dialogs.empty());
    if (c.balloon) {
      ASSERT_EQ(ui.balloons.size(), 1u);
      EXPECT_EQ(ui.balloons[0],
                std::make_pair(std::string("检查更新"), std::get<UpdateCheckFailed>(c.result).message));
    } else {
      EXPECT_TRUE(ui.balloons.empty());
    }
    const std::size_t lines = ui.line_texts().size();
    for (int i = 0; i < 5; ++i) app.tick();
    EXPECT_EQ(ui.line_texts().size(), lines) << "the result is applied once";
    app_.reset();
  }
}

TEST_F(Startup, AnUpdateFoundAtStartIsOfferedWhileTheServicesServe) {
  UpdateInfo info;
  info.version = "1.9.1";
  update_result_ = UpdateAvailable{info};
  std::vector<std::string> offered;
  std::vector<int> served_during_offer;
  offer_ = [&](DialogPort& dialogs, const UpdateInfo& found) {
    offered.push_back(found.version);
    // Nobody answers for a while: the services serve and the ticks go on.
    served_during_offer.push_back(http_get(app_->state().config.port, "/servers.txt").status);
    app_->tick();
    TaskDialog question;
    question.buttons = {{100, "开始更新"}, {101, "稍后再说"}};
    EXPECT_EQ(dialogs.show_task_dialog(question), 101);
  };
  App& app = make_app_answering();
  write_file(list_file("servers.txt"), "list");
  ui_.answers = {FakeUi::Button{101}};
  app.write_startup_lines();
  app.start_list_service();
  app.start_update_check();
  ASSERT_TRUE(tick_until(app, [&] { return !offered.empty(); }, 10s));
  EXPECT_EQ(offered, std::vector<std::string>{"1.9.1"});
  EXPECT_EQ(served_during_offer, std::vector<int>{200});
  const auto lines = ui_.line_texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "发现新版本 V1.9"), lines.end());
  app.tick();
  EXPECT_EQ(offered.size(), 1u) << "offered once";
  EXPECT_EQ(http_get(app.state().config.port, "/servers.txt").status, 200);
}

// A cloud address of config.json that is not https is refused for the run:
// the warning follows the welcome line, and the App works with the default.
TEST_F(Startup, RefusedCloudAddressesAreReported) {
  AppConfig config;
  config.api_base = "http://127.0.0.1:9/api/api.php";
  App& app = make_app_answering(config);
  EXPECT_EQ(app.state().config.api_base, default_api_base());
  EXPECT_EQ(app.state().config.cloud_base, config.cloud_base);
  app.write_startup_lines();
  const auto lines = ui_.line_texts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "[警告] 配置文件中的 api_base（“http://127.0.0.1:9/api/api.php”）不是 https "
                      "地址，已改用默认地址：云端的密码和令牌只经加密连接发送");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("[警告] 配置文件中的"); }),
            1);
}

TEST_F(Startup, StoredSessionShowsLoggedInAndTheUserName) {
  AppConfig config;
  config.cloud_mode = true;
  config.cloud_username = "operator";
  config.list_token = "token";
  config.api_base = "http://127.0.0.1:9/api/api.php";  // nothing listens there
  App& app = make_app(config);
  app.write_startup_lines();
  EXPECT_EQ(ui_.line_texts().at(3), "云端模式：已登录（operator）");
  EXPECT_EQ(ui_.login_buttons.front(), "已登录");
  // The resumed session's synchronisation reports back (it fails: no service).
  EXPECT_TRUE(tick_until(app, [&] { return ui_.brought_to_front == 1; }));
}

TEST_F(Startup, CloudModeWithoutTokenIsLoggedOut) {
  AppConfig config;
  config.cloud_mode = true;
  App& app = make_app(config);
  app.write_startup_lines();
  EXPECT_EQ(ui_.line_texts().at(3), "云端模式：未登录（登录成功后自动开启并同步）");
  EXPECT_EQ(ui_.login_buttons.front(), "登录");
}

}  // namespace
}  // namespace qlws::test
