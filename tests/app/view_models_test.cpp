// The two view models without an App: rows rendered through their column
// tables, and single cells changed by column id, each written once a tick.
#include <gtest/gtest.h>

#include "main/app/views/list_view.hpp"
#include "main/app/views/site_view.hpp"

namespace qlws {
namespace {

ListEntry entry(std::string rel_name, std::string file_name) {
  return {"分类", std::move(file_name), std::move(rel_name), 1536, 0};
}

TEST(ListViewModel, RowsShowWhereEachListLivesAndItsFigures) {
  ListViewModel view;
  CloudRecords cloud;
  cloud.map["一区.txt"] = {7, "s7", "h", 1};
  cloud.cache = {{7, "一区.txt", "s7", 1, 0, 0, 0}, {8, "云端甲", "s8", 10, 3, 0, 0}};
  view.rebuild({entry("一区.txt", "一区.txt"), entry("南区/二区.txt", "二区.txt")}, &cloud, {{"南区/二区.txt", 5}});

  ASSERT_EQ(view.size(), 3u);
  const auto cell = [&](std::size_t row, ListColumn column) { return view.cells()[row][index_of(list_columns(), column)]; };
  EXPECT_EQ(cell(0, ListColumn::Place), "本地&云端");
  EXPECT_EQ(cell(1, ListColumn::Cloud), "未上传");
  EXPECT_EQ(cell(1, ListColumn::Visits), "5");
  EXPECT_EQ(cell(2, ListColumn::FileName), "云端甲");
  EXPECT_EQ(cell(2, ListColumn::Modified), "-");  // the cloud gave no time
  EXPECT_EQ(view.find_local("南区/二区.txt"), 1u);
  EXPECT_EQ(view.find_counted(VisitKey("南区/二区.txt")), 1u);
  EXPECT_FALSE(view.find_local("云端甲"));
}

TEST(ListViewModel, AVisitedCellIsWrittenOnceWithItsLastCount) {
  ListViewModel view;
  view.rebuild({entry("a.txt", "a.txt"), entry("b.txt", "b.txt")}, nullptr, {});
  view.set_visits(1, 3);
  view.set_visits(1, 4);
  view.set_visits(0, 9);
  view.set_visits(7, 1);  // no such row
  const std::size_t visits = index_of(list_columns(), ListColumn::Visits);
  EXPECT_EQ(view.take_changes(), (std::vector<CellChange>{{0, visits, "9"}, {1, visits, "4"}}));
  EXPECT_TRUE(view.take_changes().empty());
  EXPECT_EQ(view.cells()[1][visits], "4");
}

TEST(SiteViewModel, AVisitedSiteIsCountedOnceATick) {
  AppConfig config;
  config.sites = {{"home", 9600, PortMode::Auto, true}, {"old", 9601, PortMode::Manual, false}};
  config.visit_counts = {{"site:home/index.html", 2}, {"site:home/a.css", 1}};
  SiteViewModel view;
  view.rebuild(config, [](const std::string& name) { return name == "home"; },
               [](const std::string&) { return std::filesystem::path("/nonexistent"); });
  EXPECT_EQ(view.cells()[0], (RowCells{"home", "9600", "运行中", "-", "3", "是"}));
  EXPECT_EQ(view.cells()[1], (RowCells{"old", "9601", "已停用", "-", "0", "否"}));

  int counted = 0;
  view.mark_visited(0);
  view.mark_visited(0);
  view.count_visits([&](const std::string& name) {
    ++counted;
    return config.site_visit_total(name) + 1;
  });
  EXPECT_EQ(counted, 1);
  const std::size_t visits = index_of(site_columns(), SiteColumn::Visits);
  EXPECT_EQ(view.take_changes(), (std::vector<CellChange>{{0, visits, "4"}}));
}

}  // namespace
}  // namespace qlws
