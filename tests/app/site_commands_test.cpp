// The site commands through the App: dialogs, log lines, saved settings, and
// the servers they start and stop, fetched over loopback.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "app/command_helpers.hpp"
#include "common/paths.hpp"
#include "main/app/dialogs.hpp"
#include "main/sites/site_registry.hpp"
#include "support/http_client.hpp"

namespace qlws::test {
namespace {

class SiteCommands : public AppFixture {
 protected:
  // The App with its views filled; the list service runs when `serving`.
  App& start(bool serving, AppConfig config = {}) {
    config.port = free_service_port();
    App& app = make_app(std::move(config));
    if (serving) {
      app.start_list_service();
      EXPECT_TRUE(app.services().list_running());
    }
    app.refresh_views();
    app.tick();
    ui_.runs.clear();
    return app;
  }

  // Creates the site through the command, with no lines or dialogs left behind.
  SiteConfig create(App& app, const std::string& name) {
    // Assignment replaces answers left from earlier, so this name is the one the prompt gets.
    ui_.answers = {FakeUi::Text{name}};
    app.new_site();
    ui_.runs.clear();  // no tick: the server's start is still to be announced
    // The pointer leads into the App's config, which later commands change. Handing back a copy
    // keeps the old port at hand after a move or a deletion.
    const SiteConfig* site = find_site(app.state().config, name);
    EXPECT_NE(site, nullptr);
    return site ? *site : SiteConfig{};
  }

  bool running(const std::string& name) const { return app_->services().site_running(name); }
  std::string status_cell(std::size_t row) const { return ui_.site_rows.at(row).at(2); }

  // Waits until the server of `label` on `port` has announced its start.
  void wait_started(const std::string& label, std::uint16_t port) {
    // A site's label is "网页:" and its name. Port and label are both part of the line, so after a
    // move the old announcement cannot be taken for the new one.
    const std::string line = "[" + label + "] HTTP 已启动 http://203.0.113.9:" + std::to_string(port);
    EXPECT_TRUE(tick_until(*app_, [&] { return has_line(ui_, line); })) << line;
  }
};

TEST_F(SiteCommands, NewSiteIsSavedAndServedWhileTheListServiceRuns) {
  App& app = start(true);
  // The blanks around the name are trimmed before it is used: it is stored, shown and served as
  // "demo".
  ui_.answers = {FakeUi::Text{"  demo "}};
  app.new_site();
  ASSERT_EQ(ui_.text_prompts.size(), 1u);
  EXPECT_EQ(ui_.text_prompts[0].title, "新建站点");
  EXPECT_EQ(ui_.text_prompts[0].prompt, "请输入站点名称：");
  EXPECT_EQ(ui_.text_prompts[0].initial, "");

  const AppConfig stored = stored_config();
  ASSERT_EQ(stored.sites.size(), 1u);
  const SiteConfig site = stored.sites.front();
  EXPECT_EQ(site.name, "demo");
  EXPECT_EQ(site.port_mode, PortMode::Auto);
  EXPECT_TRUE(site.enabled);
  // Compares just the first line, as the server's announcement may follow at any later tick.
  EXPECT_EQ(ui_.line_texts().front(), "已创建站点「demo」（端口 " + std::to_string(site.port) + "）");
  EXPECT_TRUE(running("demo"));
  EXPECT_EQ(status_cell(0), "运行中");

  wait_started("网页:demo", site.port);
  const HttpResponse page = http_get(site.port, "/index.html");
  EXPECT_EQ(page.status, 200);
  // The home page written for a new site carries its name as the heading, which shows that the
  // page comes from this site.
  EXPECT_NE(page.body.find("<h1>demo</h1>"), std::string::npos);
}

TEST_F(SiteCommands, NewSiteWithoutTheListServiceIsNotStarted) {
  App& app = start(false);
  create(app, "demo");
  EXPECT_FALSE(running("demo"));
  ASSERT_EQ(ui_.site_rows.size(), 1u);
  // "已停止" is an enabled site without a server; a site switched off reads "已停用" instead.
  EXPECT_EQ(status_cell(0), "已停止");
  EXPECT_TRUE(std::filesystem::is_regular_file(paths_.web_dir / "demo" / "index.html"));
}

TEST_F(SiteCommands, NewSiteRefusalsAreNotices) {
  App& app = start(false);
  create(app, "demo");
  // One answer per call: a cancelled prompt, a name with a forbidden character, a name in use.
  // Three calls give two notices, because cancelling says nothing.
  ui_.answers = {FakeUi::Text{std::nullopt}, FakeUi::Text{"a/b"}, FakeUi::Text{"demo"}};
  app.new_site();
  app.new_site();
  app.new_site();
  EXPECT_EQ(ui_.dialog_texts(),
            (std::vector<std::string>{"站点名不能包含 \\ / : * ? \" < > |", "站点「demo」已存在"}));
  EXPECT_TRUE(ui_.runs.empty());
  EXPECT_EQ(stored_config().sites.size(), 1u);
}

TEST_F(SiteCommands, SetPortMovesARunningSite) {
  App& app = start(true);
  const SiteConfig site = create(app, "demo");
  // The first start has to be announced before the lines are cleared; otherwise it could turn up
  // later among the lines of the move.
  wait_started("网页:demo", site.port);
  ui_.runs.clear();
  // Leaves out the list port, which the command refuses, and the site's present port, which its
  // own server holds.
  const std::uint16_t target = free_service_port({site.port, app.state().config.port});

  ui_.answers = {FakeUi::Text{" " + std::to_string(target)}};
  app.set_site_port_command("demo");
  // The first prompt belongs to create, so the one for the port is at index 1.
  ASSERT_EQ(ui_.text_prompts.size(), 2u);
  EXPECT_EQ(ui_.text_prompts[1].title, "设置端口");
  EXPECT_EQ(ui_.text_prompts[1].prompt, "请输入端口号（9588–9999）：");
  EXPECT_EQ(ui_.text_prompts[1].initial, std::to_string(site.port));
  EXPECT_EQ(ui_.line_texts().front(), "站点「demo」端口已设为 " + std::to_string(target));

  const SiteConfig stored = stored_config().sites.at(0);
  EXPECT_EQ(stored.port, target);
  // A port chosen by the operator turns the mode from Auto to Manual.
  EXPECT_EQ(stored.port_mode, PortMode::Manual);
  wait_started("网页:demo", target);
  EXPECT_EQ(http_get(target, "/index.html").status, 200);
  EXPECT_EQ(http_get(site.port, "/index.html").status, 0);  // the old port no longer answers
  EXPECT_EQ(ui_.site_rows.at(0).at(1), std::to_string(target));
}

// The site's own server counts as the holder of the port, so the answer is the notice for a port
// in use, and the refusal leaves the mode at Auto.
TEST_F(SiteCommands, SetPortOfARunningSiteToItsOwnPortIsRefused) {
  App& app = start(true);
  const SiteConfig site = create(app, "demo");
  ui_.answers = {FakeUi::Text{std::to_string(site.port)}};
  app.set_site_port_command("demo");
  EXPECT_EQ(ui_.dialog_texts(),
            std::vector<std::string>{"端口 " + std::to_string(site.port) + " 已被其他程序占用"});
  EXPECT_EQ(stored_config().sites.at(0).port_mode, PortMode::Auto);
}

TEST_F(SiteCommands, SetPortAnswers) {
  App& app = start(false);
  create(app, "demo");
  const std::uint16_t list_port = app.state().config.port;
  const std::uint16_t a = free_service_port({list_port});
  const std::uint16_t b = free_service_port({list_port, a});
  // The cases run in order on the same site, so port_after carries on: a, then b, and b again
  // after every refusal. Blanks around the number are trimmed here, unlike at the start button,
  // but one inside it is not. 70000 does not fit 16 bits and is a format error; 9000 is a number
  // below 9588 and so a range error.
  struct Case {
    std::string answer;
    std::string notice;           // empty: accepted
    std::uint16_t port_after;
  } cases[] = {
      {"+" + std::to_string(a), "", a},
      {" " + std::to_string(b) + " ", "", b},
      {"abc", "端口格式不正确", b},
      {"9 600", "端口格式不正确", b},
      {"70000", "端口格式不正确", b},
      {"9000", "端口必须在 9588–9999 之间（避开系统敏感端口）", b},
      {std::to_string(list_port), "不能与列表监听端口相同", b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ui_.dialogs.clear();
    ui_.runs.clear();
    ui_.answers = {FakeUi::Text{c.answer}};
    app.set_site_port_command("demo");
    if (c.notice.empty()) {
      EXPECT_TRUE(ui_.dialogs.empty());
      EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"站点「demo」端口已设为 " + std::to_string(c.port_after)});
    } else {
      EXPECT_EQ(ui_.dialog_texts(), std::vector<std::string>{c.notice});
      EXPECT_TRUE(ui_.runs.empty());
    }
    EXPECT_EQ(stored_config().sites.at(0).port, c.port_after);
    EXPECT_FALSE(running("demo"));  // a stopped site is not started by a new port
  }
  // A cancelled prompt keeps the port set by the last accepted case.
  ui_.answers = {FakeUi::Text{std::nullopt}};
  app.set_site_port_command("demo");
  EXPECT_EQ(stored_config().sites.at(0).port, b);
}

TEST_F(SiteCommands, ToggleStopsAndStartsWhileTheListServiceRuns) {
  App& app = start(true);
  const SiteConfig site = create(app, "demo");
  wait_started("网页:demo", site.port);
  ui_.runs.clear();

  app.toggle_site("demo");
  // The whole log is compared: stopping the server adds no line of its own to that of the command.
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"站点「demo」已停用"});
  EXPECT_FALSE(running("demo"));
  EXPECT_FALSE(stored_config().sites.at(0).enabled);
  EXPECT_EQ(status_cell(0), "已停用");
  // Checked without a tick in between, so the server must be down when toggle_site returns.
  EXPECT_EQ(http_get(site.port, "/").status, 0);

  ui_.runs.clear();
  app.toggle_site("demo");
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"站点「demo」已启用"});
  EXPECT_TRUE(running("demo"));
  EXPECT_TRUE(stored_config().sites.at(0).enabled);
  wait_started("网页:demo", site.port);
  EXPECT_EQ(http_get(site.port, "/index.html").status, 200);
}

TEST_F(SiteCommands, ASiteDisabledBeforeItsStartWasAnnouncedIsNeverSaidToHaveStarted) {
  App& app = start(true);
  create(app, "demo");  // its Started event waits in the queue
  app.toggle_site("demo");
  EXPECT_FALSE(running("demo"));
  // The stop joined the serving thread, so both its events are queued now.
  app.tick();
  EXPECT_TRUE(has_line(ui_, "站点「demo」已停用"));
  // The start event is still in the queue when its server is already gone. The tick has to drop
  // it, or the log would report a start after "已停用".
  EXPECT_FALSE(has_line_starting(ui_, "[网页:demo]")) << testing::PrintToString(ui_.line_texts());
}

TEST_F(SiteCommands, EnablingWithoutTheListServiceStartsNothing) {
  App& app = start(false);
  create(app, "demo");
  app.toggle_site("demo");
  app.toggle_site("demo");
  // Both changes are reported and saved as usual; the list service not running affects only
  // whether a server is started.
  EXPECT_EQ(ui_.line_texts(), (std::vector<std::string>{"站点「demo」已停用", "站点「demo」已启用"}));
  EXPECT_FALSE(running("demo"));
  EXPECT_EQ(status_cell(0), "已停止");
}

TEST_F(SiteCommands, DeleteAsksFirst) {
  App& app = start(true);
  const SiteConfig site = create(app, "demo");
  ui_.answers = {FakeUi::Button{kNoId}};
  app.delete_site_command("demo");
  EXPECT_EQ(ui_.dialog_texts(),
            std::vector<std::string>{"确定删除站点「demo」吗？\n\n将删除站点目录及配置，删除后无法恢复。"});
  // No is the default button, so confirming the dialog without choosing does not delete.
  EXPECT_EQ(ui_.dialogs.at(0).default_button, kNoId);
  EXPECT_TRUE(running("demo"));
  EXPECT_TRUE(std::filesystem::exists(paths_.web_dir / "demo"));

  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_site_command("demo");
  // The site's start is still unannounced, as the test has not ticked, so the deletion is the
  // single line here.
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"已删除站点「demo」"});
  EXPECT_FALSE(running("demo"));
  EXPECT_FALSE(std::filesystem::exists(paths_.web_dir / "demo"));
  EXPECT_TRUE(stored_config().sites.empty());
  EXPECT_TRUE(ui_.site_rows.empty());
  EXPECT_EQ(http_get(site.port, "/").status, 0);
}

TEST_F(SiteCommands, CopyAddressAndOpenFolder) {
  App& app = start(false);
  // The site is not running. Its address is made from the configured port, so it can be copied all
  // the same.
  const SiteConfig site = create(app, "demo");
  app.copy_site_address("demo");
  app.open_site_folder("demo");
  const std::string address = "http://203.0.113.9:" + std::to_string(site.port);
  const std::string folder = path_to_utf8(paths_.web_dir / "demo");
  EXPECT_EQ(ui_.clipboard, std::vector<std::string>{address});
  EXPECT_EQ(ui_.explored, std::vector<std::string>{folder});
  EXPECT_EQ(ui_.line_texts(), (std::vector<std::string>{"已复制站点地址：" + address, "已打开站点目录：" + folder}));
}

TEST_F(SiteCommands, ACommandOnASiteThatIsNotShownDoesNothing) {
  App& app = start(false);
  create(app, "demo");
  // Deducing the type of this list requires all the pointers to have the same type, so a command
  // with different parameters needs a call of its own. No answers are scripted, since none of
  // these may get as far as asking.
  for (auto command : {&App::set_site_port_command, &App::toggle_site, &App::delete_site_command,
                       &App::open_site_folder, &App::copy_site_address}) {
    (app.*command)("other");
  }
  EXPECT_TRUE(ui_.dialogs.empty());
  EXPECT_EQ(ui_.text_prompts.size(), 1u);  // the creation's own
  EXPECT_TRUE(ui_.runs.empty());
  EXPECT_TRUE(ui_.clipboard.empty());
  EXPECT_TRUE(ui_.explored.empty());
  EXPECT_EQ(stored_config().sites.size(), 1u);
}

}  // namespace
}  // namespace qlws::test
