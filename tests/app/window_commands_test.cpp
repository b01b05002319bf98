// The main window's own commands through the App: the close choice and the
// exit, dialogs once the exit has begun, the rows that clicks and popup menus
// act on, showing the window again, and the autostart check box.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "app/command_helpers.hpp"
#include "main/app/menus.hpp"
#include "common/product.hpp"

namespace qlws::test {
namespace {

using Strings = std::vector<std::string>;

class WindowCommands : public AppFixture {
 protected:
  std::filesystem::path list_file(std::string_view rel) const {
    return dir_.path() / path_from_utf8("列表目录") / path_from_utf8(rel);
  }
  App& start(AppConfig config = {}) {
    App& app = make_app(std::move(config));
    app.refresh_views();
    ui_.runs.clear();
    return app;
  }
  App& start_serving() {
    AppConfig config;
    config.port = free_service_port();
    App& app = start(config);
    app.start_list_service();
    EXPECT_TRUE(app.services().list_running());
    return app;
  }
};

TEST_F(WindowCommands, CloseChoiceDialogAndItsThreeAnswers) {
  struct Case {
    int pressed;
    bool exits, to_tray;
  };
  for (const Case c : {Case{100, true, false}, Case{101, false, true}, Case{2, false, false}, Case{42, false, false}}) {
    SCOPED_TRACE(c.pressed);
    app_.reset();
    ui_ = FakeUi{};
    App& app = start_serving();
    ui_.answers = {FakeUi::Button{c.pressed}};
    EXPECT_FALSE(app.on_close_requested());  // the window never closes on the request itself
    ASSERT_EQ(ui_.dialogs.size(), 1u);
    const TaskDialog& dialog = ui_.dialogs[0];
    EXPECT_EQ(dialog.title, kProductTitle);
    EXPECT_EQ(dialog.instruction, "请选择关闭方式");
    EXPECT_EQ(dialog.content, "退出程序将停止服务并释放占用；最小化到托盘后服务继续运行。");
    EXPECT_EQ(dialog.icon, DialogIcon::Warning);
    ASSERT_EQ(dialog.buttons.size(), 3u);
    EXPECT_EQ(dialog.buttons[0].id, 100);
    EXPECT_EQ(dialog.buttons[0].text, "退出程序");
    EXPECT_EQ(dialog.buttons[1].id, 101);
    EXPECT_EQ(dialog.buttons[1].text, "最小化到托盘");
    EXPECT_EQ(dialog.buttons[2].id, 2);
    EXPECT_EQ(dialog.buttons[2].text, "取消");
    EXPECT_EQ(dialog.default_button, 101);

    EXPECT_EQ(app.exiting(), c.exits);
    EXPECT_EQ(ui_.exits, c.exits ? 1 : 0);
    EXPECT_EQ(app.services().list_running(), !c.exits);
    EXPECT_EQ(ui_.hidden_to_tray, c.to_tray ? 1 : 0);
    // The exit writes no line of its own; it applies what was queued (the
    // list service's started line).
    for (const std::string& line : ui_.line_texts()) {
      EXPECT_TRUE(c.exits && line.starts_with("[列表] HTTP 已启动")) << line;
    }
  }
}

TEST_F(WindowCommands, TheExitRunsOnceAndThenTheWindowMayClose) {
  App& app = start_serving();
  EXPECT_TRUE(app.exit_program());
  EXPECT_FALSE(app.exit_program());  // tray menu and close dialog both chose "退出"
  EXPECT_EQ(ui_.exits, 1);
  EXPECT_FALSE(app.services().list_running());
  EXPECT_TRUE(app.on_close_requested());
  EXPECT_TRUE(ui_.dialogs.empty());
}

TEST_F(WindowCommands, AnExitDuringADialogCancelsTheInterruptedCommand) {
  write_file(list_file("a.txt"), "x");
  App& app = start();
  // "退出" is chosen from the tray while the confirmation is open; the
  // operator's "是" arrives afterwards and must not delete anything.
  ui_.during_dialog = [&] { app.exit_program(); };
  ui_.answers = {FakeUi::Button{6}};
  app.delete_list_file_command("a.txt");
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));

  // The same for the text dialog of a rename.
  ui_.answers = {};
  app.rename_list_file_command("a.txt");
  EXPECT_TRUE(ui_.text_prompts.empty());  // never shown once the exit began
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));
  app.new_site();
  app.on_login_button();
  EXPECT_TRUE(ui_.text_prompts.empty());
  EXPECT_TRUE(ui_.login_prompts.empty());
  EXPECT_EQ(ui_.dialogs.size(), 1u);
}

TEST_F(WindowCommands, ATextAnswerGivenAfterTheExitBeganIsDropped) {
  write_file(list_file("a.txt"), "x");
  App& app = start();
  ui_.during_dialog = [&] { app.exit_program(); };
  ui_.answers = {FakeUi::Text{"b.txt"}};
  app.rename_list_file_command("a.txt");
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));
  EXPECT_FALSE(std::filesystem::exists(list_file("b.txt")));
}

TEST_F(WindowCommands, RowForAClick) {
  struct Case {
    std::optional<std::size_t> clicked;
    std::size_t rows;
    std::optional<std::size_t> selected, expected;
  };
  const Case cases[] = {
      {1, 3, std::nullopt, 1},             // on a row
      {3, 3, 0, 0},                        // below the last row: the selection
      {std::nullopt, 3, 2, 2},             // nowhere (-1): the selection
      {5, 3, std::nullopt, std::nullopt},  // below the rows, nothing selected: ignored
      {0, 0, std::nullopt, std::nullopt},  // an empty view
      {7, 3, 9, std::nullopt},             // a selection beyond the rows counts as none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_for_click(c.clicked, c.rows, c.selected), c.expected)
        << c.clicked.value_or(99) << " " << c.rows << " " << c.selected.value_or(99);
  }
}

TEST_F(WindowCommands, MenusAndTheMenuOfARow) {
  auto texts = [](PopupMenu menu) {
    Strings out;
    for (const MenuEntry& entry : menu_entries(menu)) out.emplace_back(entry.text);
    return out;
  };
  EXPECT_EQ(texts(PopupMenu::Tray), (Strings{"显示主窗口", "访问统计", "检查更新", "退出"}));
  EXPECT_EQ(texts(PopupMenu::List),
            (Strings{"复制本地列表地址", "复制云端列表地址", "删除", "编辑", "重命名", "复制到列表目录", "访问统计"}));
  EXPECT_EQ(texts(PopupMenu::CloudList), (Strings{"复制云端列表地址", "下载到本地", "删除云端"}));
  EXPECT_EQ(texts(PopupMenu::Site), (Strings{"复制站点地址", "设置端口", "打开站点目录", "启用或停用", "删除站点", "访问统计"}));
  EXPECT_EQ(list_menu_for(LocalListRow{"a.txt"}), PopupMenu::List);
  EXPECT_EQ(list_menu_for(CloudOnlyRow{RemoteListItem{7, "c.txt"}}), PopupMenu::CloudList);
}

TEST_F(WindowCommands, DoubleClicksAndMenuItemsActOnTheRowTheyCarry) {
  write_file(list_file("a.txt"), "x");
  App& app = start();
  const auto row = app.list_row_at(0);
  ASSERT_TRUE(row.has_value());
  EXPECT_FALSE(app.list_row_at(1).has_value());

  app.on_list_double_click(*row);
  EXPECT_EQ(ui_.edited.size(), 1u);
  // A cloud-only row: neither a double click nor a list-file item does anything.
  const ListRow cloud = CloudOnlyRow{RemoteListItem{7, "c.txt", "abc"}};
  app.on_list_double_click(cloud);
  app.run_command(CommandId::EditListFile, cloud);
  app.run_command(CommandId::CopyLocalAddress, cloud);
  EXPECT_EQ(ui_.edited.size(), 1u);
  EXPECT_TRUE(ui_.clipboard.empty());
  // A local row with a cloud-list item does nothing either.
  app.run_command(CommandId::DownloadCloudList, *row);
  EXPECT_TRUE(ui_.dialogs.empty());

  app.run_command(CommandId::CopyLocalAddress, *row);
  ASSERT_EQ(ui_.clipboard.size(), 1u);
  EXPECT_TRUE(ui_.clipboard[0].ends_with(":9588/a.txt"));
  app.run_command(CommandId::CopyCloudListAddress, cloud);
  ASSERT_EQ(ui_.clipboard.size(), 2u);
  EXPECT_TRUE(ui_.clipboard[1].ends_with("/abc.txt"));
}

TEST_F(WindowCommands, ShowingTheWindowRefreshesTheViewShown) {
  App& app = start();
  app.show_sites();
  write_file(dir_.path() / path_from_utf8("列表目录/new.txt"), "x");
  ui_.site_rows.clear();
  ui_.list_rows.clear();
  app.run_command(CommandId::ShowMainWindow, std::monostate{});
  EXPECT_EQ(ui_.shown, 1);
  EXPECT_EQ(ui_.brought_to_front, 1);
  EXPECT_TRUE(ui_.list_rows.empty());  // the list view is hidden: not refreshed
  app.show_lists();
  EXPECT_EQ(ui_.list_rows.size(), 1u);
  app.hide_to_tray();
  app.hide_to_tray();
  EXPECT_EQ(ui_.hidden_to_tray, 2);  // the balloon each time
}

TEST_F(WindowCommands, LinksOfTheLogAndTheLinkLabel) {
  App& app = start();
  app.log().write_welcome();
  app.log().append(LogLevel::Info, "x");
  const std::string line = app.log().runs().front().text;  // "[time] 欢迎使用 …，官网："
  const std::size_t site_start = panel_length(line);
  app.open_log_link(site_start);
  app.open_log_link(app.log().length() - 1);  // the last line holds no link
  app.open_maker_site();
  EXPECT_EQ(ui_.opened, (Strings{maker_site_base() + "/", maker_site_base() + "/"}));
}

TEST_F(WindowCommands, TrayItemsExitAndCheckForUpdates) {
  int checks = 0;
  check_update_ = [&](DialogPort&) { ++checks; };
  App& app = start();
  app.run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_EQ(checks, 1);
  app.run_command(CommandId::Exit, std::monostate{});
  EXPECT_TRUE(app.exiting());
  app.run_command(CommandId::CheckUpdate, std::monostate{});
  EXPECT_EQ(checks, 1);  // nothing new starts once the exit began
}

TEST_F(WindowCommands, AutostartBox) {
  bool registered = false;
  std::optional<std::string> refuse;
  autostart_ = AutostartPort{[&] { return registered; },
                             [&](bool on) -> Status {
                               if (refuse) return fail(*refuse);
                               registered = on;
                               return {};
                             }};
  App& app = start();
  EXPECT_FALSE(app.autostart_enabled());

  app.on_autostart_box(true);
  EXPECT_TRUE(registered);
  EXPECT_TRUE(app.autostart_enabled());
  EXPECT_TRUE(stored_config().auto_start_with_windows);
  EXPECT_EQ(ui_.line_texts(), Strings{"已开启开机自启&闪退保活"});
  EXPECT_EQ(ui_.lines().back().colour, kLogGreen);

  app.on_autostart_box(false);
  EXPECT_FALSE(registered);
  EXPECT_FALSE(stored_config().auto_start_with_windows);
  EXPECT_EQ(ui_.line_texts().back(), "已关闭开机自启&闪退保活");

  // A refusal: the notice, the box put back, the settings untouched.
  refuse = "打开注册表失败：5";
  app.on_autostart_box(true);
  EXPECT_EQ(ui_.dialog_texts(), Strings{"设置开机自启失败：打开注册表失败：5"});
  EXPECT_EQ(ui_.dialogs[0].icon, DialogIcon::Information);
  EXPECT_EQ(ui_.autostart_boxes, std::vector<bool>{false});
  EXPECT_FALSE(stored_config().auto_start_with_windows);
  EXPECT_EQ(ui_.line_texts().size(), 2u);
}

TEST_F(WindowCommands, TheKeepAliveFollowsTheBoxAndIsReleasedWhenTheExitBegins) {
  std::vector<std::string> calls;
  bool refuse_registry = false;
  std::optional<std::string> refuse_watchdog;
  autostart_ = AutostartPort{[] { return false; },
                             [&](bool) -> Status {
                               if (refuse_registry) return fail("打开注册表失败：5");
                               return {};
                             }};
  keep_alive_ = KeepAlivePort{[&](bool on) -> Status {
                                calls.push_back(on ? "follow on" : "follow off");
                                if (refuse_watchdog) return fail(*refuse_watchdog);
                                return {};
                              },
                              [&] { calls.push_back("release"); }};
  App& app = start();
  app.on_autostart_box(true);
  app.on_autostart_box(false);
  EXPECT_EQ(calls, (Strings{"follow on", "follow off"}));

  // The Run value refused: the watchdog stays as it was.
  refuse_registry = true;
  app.on_autostart_box(true);
  EXPECT_EQ(calls.size(), 2u);

  // No watchdog: the box stays on (the Run value is written) and the log says why.
  refuse_registry = false;
  refuse_watchdog = "拒绝访问。 (os error 5)";
  app.on_autostart_box(true);
  EXPECT_EQ(ui_.line_texts().back(), "[警告] 闪退保活未能启动：拒绝访问。 (os error 5)");
  EXPECT_EQ(ui_.autostart_boxes, std::vector<bool>{false});  // only the registry refusal put it back

  // "退出" releases the watchdog before anything else of the exit, once.
  calls.clear();
  app.exit_program();
  app.exit_program();
  EXPECT_EQ(calls, Strings{"release"});
}

TEST_F(WindowCommands, HowTheLastRunEndedComesRightAfterTheWelcomeLine) {
  startup_warnings_ = {"上次运行异常结束（异常代码 0xC0000005），闪退保活已自动重新启动本程序"};
  App& app = make_app();
  app.write_startup_lines();
  const auto lines = ui_.line_texts();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "[警告] 上次运行异常结束（异常代码 0xC0000005），闪退保活已自动重新启动本程序");
}

TEST_F(WindowCommands, StartupLineReadsTheRunValue) {
  autostart_ = AutostartPort{[] { return true; }, [](bool) { return Status{}; }};
  App& app = make_app();
  app.write_startup_lines();
  const auto lines = ui_.line_texts();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "开机自动运行&闪退崩溃自动启动：已开启");
}

}  // namespace
}  // namespace qlws::test
