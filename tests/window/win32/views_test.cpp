// The list and site views of the real window after a refresh, a visit and a
// switch of view, read back with LVM_GETITEMTEXT.
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

using Cells = std::vector<std::string>;

TEST_F(WindowTest, ListViewShowsTheFilesAndTheirCounts) {
  // The size column counts bytes: 14 characters of address and port plus the newline make the "15
  // B" expected below.
  write_file(list_file("一区.txt"), "127.0.0.1:7000\n");
  write_file(list_file("南区/二区.txt"), "x");
  AppConfig config;
  // The key is the path below the list directory with a forward slash. The visit further down
  // spells it with a backslash, so 41 turning into 42 shows that both spellings reach one count.
  config.visit_counts["南区/二区.txt"] = 41;
  start(config);
  HWND view = control(win::kListView);
  ASSERT_EQ(win::row_count(view), 2u);
  const Cells first = row_texts(view, 0);
  EXPECT_EQ(first[0], "本地");
  EXPECT_EQ(first[1], "一区.txt");
  EXPECT_EQ(first[3], "15 B");
  EXPECT_EQ(first[4], "0");
  EXPECT_EQ(first[5], "未登录");
  EXPECT_EQ(cell_text(view, 1, 1), "二区.txt");
  EXPECT_EQ(cell_text(view, 1, 4), "41");

  // A visit changes that one cell on the next tick.
  ServiceVisit visit{ServiceId::list(), "南区\\二区.txt"};
  app().log_sender().send(visit);
  // The cell is read straight after this call with no messages pumped, so tick() itself must carry
  // the visit into the view.
  app().tick();
  EXPECT_EQ(cell_text(view, 1, 4), "42");
  EXPECT_FALSE(win::selected_row(view).has_value());
}

TEST_F(WindowTest, SwitchingToTheSiteViewShowsTheSites) {
  const auto port = free_service_port();
  write_file(dir_.path() / path_from_utf8("网页目录/s1/index.html"), "<p>s1</p>");
  AppConfig config;
  config.sites.push_back(SiteConfig{"s1", port, PortMode::Manual, false});
  start(config);
  click(win::kSitesButton);
  // click() only posts WM_COMMAND, so the old view stays until messages are pumped; checking at
  // once would fail.
  ASSERT_TRUE(pump_until([&] { return IsWindowVisible(control(win::kSiteView)) != FALSE; }));
  EXPECT_FALSE(IsWindowVisible(control(win::kListView)));
  EXPECT_TRUE(IsWindowEnabled(control(win::kNewSiteButton)));
  HWND view = control(win::kSiteView);
  ASSERT_EQ(win::row_count(view), 1u);
  EXPECT_EQ(row_texts(view, 0), (Cells{"s1", std::to_string(port), "已停用", "index.html", "0", "否"}));

  // Going back must undo both effects: the site view hides and the new-site button is disabled
  // again.
  click(win::kListsButton);
  ASSERT_TRUE(pump_until([&] { return IsWindowVisible(control(win::kListView)) != FALSE; }));
  EXPECT_FALSE(IsWindowVisible(control(win::kSiteView)));
  EXPECT_FALSE(IsWindowEnabled(control(win::kNewSiteButton)));
}

TEST_F(WindowTest, StopAndStartButtonsFollowTheService) {
  start();
  EXPECT_EQ(text(win::kStatusLabel), "● 监听中");
  click(win::kStopButton);
  ASSERT_TRUE(pump_until([&] { return text(win::kStatusLabel) == "● 已停止"; }));
  EXPECT_TRUE(IsWindowEnabled(control(win::kStartButton)));
  EXPECT_FALSE(IsWindowEnabled(control(win::kStopButton)));
  click(win::kStartButton);
  ASSERT_TRUE(pump_until([&] { return text(win::kStatusLabel) == "● 监听中"; }));
  EXPECT_FALSE(IsWindowEnabled(control(win::kStartButton)));
  EXPECT_TRUE(app().services().list_running());
}

}  // namespace
}  // namespace qlws::test
