// Every command that saves, with a save that fails: the operator reads
// "保存配置失败：…" in the log, what the command did stays in memory, and
// config.json still holds what it held before.
#include <gtest/gtest.h>

#include <functional>

#include "app/app_fixture.hpp"
#include "main/app/dialogs.hpp"
#include "main/sites/site_registry.hpp"
#include "support/save_blocker.hpp"

namespace qlws::test {
namespace {

using Strings = std::vector<std::string>;

struct SaveFailureCase {
  const char* what;
  std::vector<FakeUi::Answer> answers;
  std::function<void(App&)> command;
  Strings lines;  // "[警告] 保存配置失败" stands for the whole warning line
  // What stays in memory, and what config.json still says.
  std::function<bool(const AppConfig&)> in_memory, on_disk;
};

constexpr std::uint16_t kListPort = 9650, kBlogPort = 9601;

// The operator's new port for the site: one of this test program's (the App
// admits no other), neither the list port nor the site's own.
std::uint16_t moved_blog_port() {
  const PortSlice slice = test_port_slice();
  std::uint16_t port = slice.low;
  while (port == kListPort || port == kBlogPort) ++port;
  return port;
}

class AppSaveFailure : public AppFixture, public ::testing::WithParamInterface<SaveFailureCase> {
 protected:
  static AppConfig settings() {
    AppConfig config;
    config.port = kListPort;
    config.sites.push_back({"博客", kBlogPort, PortMode::Manual, true});
    config.visit_counts["a.txt"] = 3;
    config.cloud_mode = true;
    config.list_token = "令牌";
    config.cloud_username = "操作员";
    return config;
  }
};

TEST_P(AppSaveFailure, IsToldAndTheChangeStaysInMemory) {
  const SaveFailureCase& c = GetParam();
  // The site's folder is there at start, or the start drops the site.
  std::filesystem::create_directories(dir_.path() / path_from_utf8("网页目录/博客"));
  App& app = make_app(settings());
  write_file(list_file("a.txt"), "[a]\n");
  app.refresh_views();
  ui_.runs.clear();
  ui_.answers.assign(c.answers.begin(), c.answers.end());
  {
    SaveBlocker blocker(paths_.program_dir);
    ASSERT_EQ(blocker.failure(), "");
    c.command(app);
  }
  Strings lines;
  for (const std::string& line : ui_.line_texts()) {
    lines.push_back(line.starts_with("[警告] 保存配置失败：") ? "[警告] 保存配置失败" : line);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_TRUE(c.in_memory(app.state().config));
  EXPECT_TRUE(c.on_disk(stored_config()));
  EXPECT_TRUE(ui_.answers.empty());
}

bool port_is(const AppConfig& c, std::uint16_t port) { return c.port == port; }
const SiteConfig* blog(const AppConfig& c) { return find_site(c, "博客"); }

INSTANTIATE_TEST_SUITE_P(
    Commands, AppSaveFailure,
    ::testing::Values(
        SaveFailureCase{"start button", {}, [](App& app) { app.on_start_button("9700"); }, {"[警告] 保存配置失败"},
                        [](const AppConfig& c) { return port_is(c, 9700); },
                        [](const AppConfig& c) { return port_is(c, kListPort); }},
#ifdef _WIN32  // on Linux the file size limit stops the new site's home page first
        SaveFailureCase{"new site", {FakeUi::Text{"新站"}}, [](App& app) { app.new_site(); }, {"[警告] 保存配置失败"},
                        [](const AppConfig& c) { return find_site(c, "新站") != nullptr; },
                        [](const AppConfig& c) { return find_site(c, "新站") == nullptr; }},
#endif
        SaveFailureCase{"site port", {FakeUi::Text{std::to_string(moved_blog_port())}},
                        [](App& app) { app.set_site_port_command("博客"); }, {"[警告] 保存配置失败"},
                        [](const AppConfig& c) { return blog(c) && blog(c)->port == moved_blog_port(); },
                        [](const AppConfig& c) { return blog(c) && blog(c)->port == kBlogPort; }},
        SaveFailureCase{"site off", {}, [](App& app) { app.toggle_site("博客"); },
                        {"[警告] 保存配置失败", "站点「博客」已停用"},
                        [](const AppConfig& c) { return blog(c) && !blog(c)->enabled; },
                        [](const AppConfig& c) { return blog(c) && blog(c)->enabled; }},
        SaveFailureCase{"site deleted", {FakeUi::Button{kYesId}},
                        [](App& app) { app.delete_site_command("博客"); },
                        {"[警告] 保存配置失败", "已删除站点「博客」"},
                        [](const AppConfig& c) { return blog(c) == nullptr; },
                        [](const AppConfig& c) { return blog(c) != nullptr; }},
        SaveFailureCase{"list file deleted", {FakeUi::Button{kYesId}},
                        [](App& app) { app.delete_list_file_command("a.txt"); },
                        {"[警告] 保存配置失败", "已删除本地 a.txt"},
                        [](const AppConfig& c) { return !c.visit_counts.contains("a.txt"); },
                        [](const AppConfig& c) { return c.visit_counts.at("a.txt") == 3; }},
        SaveFailureCase{"list file renamed", {FakeUi::Text{"b.txt"}},
                        [](App& app) { app.rename_list_file_command("a.txt"); },
                        {"[警告] 保存配置失败", "已重命名 a.txt → b.txt"},
                        [](const AppConfig& c) { return c.visit_counts.at("b.txt") == 3; },
                        [](const AppConfig& c) { return c.visit_counts.at("a.txt") == 3; }},
        SaveFailureCase{"session ended", {}, [](App& app) { app.expire_session(); },
                        {"[警告] 保存配置失败", "[警告] 云端令牌失效，请重新登录"},
                        [](const AppConfig& c) { return !c.cloud_mode && c.list_token.empty(); },
                        [](const AppConfig& c) { return c.cloud_mode && c.list_token == "令牌"; }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A session that ends drops the cloud lists it had cached, from memory even
// when config.json refuses the write; the refusal is told once.
TEST_F(AppSaveFailure, AnEndedSessionDropsItsCachedListsAndTellsAFailedSaveOnce) {
  AppConfig config = settings();
  config.remote_cache.push_back(RemoteListItem{.id = 7, .name = "云.txt", .file_size = 3});
  App& app = make_app(config);
  ui_.runs.clear();
  {
    SaveBlocker blocker(paths_.program_dir);
    ASSERT_EQ(blocker.failure(), "");
    app.expire_session();
  }
  Strings lines;
  for (const std::string& line : ui_.line_texts()) {
    lines.push_back(line.starts_with("[警告] 保存配置失败：") ? "[警告] 保存配置失败" : line);
  }
  EXPECT_EQ(lines, (Strings{"[警告] 保存配置失败", "[警告] 云端令牌失效，请重新登录"}));
  EXPECT_TRUE(app.cloud_records().records().cache.empty());
}

// Visit counts that cannot be saved wait in memory for the next save that
// works. The failure is told once for a run of failures (a busy server
// tries on every interval), and so is its end.
TEST_F(AppSaveFailure, AFailedSaveOfTheVisitsIsToldOnceAndSoIsItsEnd) {
  use_test_clock_ = true;
  App& app = make_app(settings());
  ui_.runs.clear();
  const auto visit_and_tick = [&] {
    app.log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
    test_now_ += kVisitSaveInterval;
    app.tick();
  };
  std::string error;
  {
    SaveBlocker blocker(paths_.program_dir);
    ASSERT_EQ(blocker.failure(), "");
    error = save_config(app.state().config, paths_.program_dir).error();
    visit_and_tick();
    visit_and_tick();  // tried again and failed again: nothing more
  }
  EXPECT_EQ(app.state().config.visit_counts.at("a.txt"), 5u);
  EXPECT_EQ(stored_config().visit_counts.at("a.txt"), 3u);
  visit_and_tick();
  EXPECT_EQ(stored_config().visit_counts.at("a.txt"), 6u);
  visit_and_tick();  // working as before: nothing to say
  {
    SaveBlocker blocker(paths_.program_dir);  // a new run of failures
    visit_and_tick();
  }
  EXPECT_EQ(ui_.line_texts(), (Strings{
                                  "[警告] 保存访问计数失败：" + error + "（1 次访问的计数暂存在内存中，稍后重试）",
                                  "访问计数已重新保存成功",
                                  "[警告] 保存访问计数失败：" + error + "（1 次访问的计数暂存在内存中，稍后重试）",
                              }));
  EXPECT_EQ(ui_.lines().at(1).colour, kLogGreen);
}

// At the exit the counts not saved are lost: the log says so once more, with
// how many. A window's log goes with it, so after the operator's own "退出"
// a notice says it too; nothing holds up an exit that nobody is there to see.
TEST_F(AppSaveFailure, VisitsLostAtTheExitAreTold) {
  struct Case {
    const char* what;
    bool log_outlives;
    std::vector<FakeUi::Answer> answers;
    std::function<void(App&)> exit;
    bool notice;
  };
  const std::vector<Case> cases = {
      {"console", true, {}, [](App& app) { app.exit_program(); }, false},
      {"window, tray menu", false, {}, [](App& app) { app.run_command(CommandId::Exit, std::monostate{}); }, true},
      {"window, close choice", false, {FakeUi::Button{100}},  // "退出程序"
       [](App& app) { EXPECT_FALSE(app.on_close_requested()); }, true},
      {"window, session end", false, {}, [](App& app) { app.exit_program(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.runs.clear();
    ui_.dialogs.clear();
    ui_.exits = 0;
    ui_.log_outlives = c.log_outlives;
    ui_.answers.assign(c.answers.begin(), c.answers.end());
    use_test_clock_ = true;
    App& app = make_app(settings());
    std::string error;
    {
      SaveBlocker blocker(paths_.program_dir);
      ASSERT_EQ(blocker.failure(), "");
      error = save_config(app.state().config, paths_.program_dir).error();
      app.log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
      app.tick();
      app.log_sender().send(ServiceVisit{ServiceId::list(), "a.txt"});
      c.exit(app);
      app_.reset();  // the App's own end tries once more, silently
    }
    const std::string lost = "保存访问计数失败：" + error + "（2 次访问的计数未能保存，退出后将丢失）";
    EXPECT_EQ(ui_.line_texts(), (Strings{
                                    "[警告] 保存访问计数失败：" + error + "（1 次访问的计数暂存在内存中，稍后重试）",
                                    "[警告] " + lost,
                                }));
    Strings notices;
    for (const TaskDialog& dialog : ui_.dialogs) {
      if (dialog.buttons.size() != 1) continue;
      notices.push_back(dialog.content);
      EXPECT_EQ(dialog.icon, DialogIcon::Warning);
    }
    EXPECT_EQ(notices, c.notice ? Strings{lost} : Strings{});
    EXPECT_EQ(ui_.exits, 1);
    EXPECT_EQ(stored_config().visit_counts.at("a.txt"), 3u);
  }
}

}  // namespace
}  // namespace qlws::test
