// The list view with its cloud columns: logged out, logged in, and the rows of
// cloud lists that have no local file.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "list_files/catalogue.hpp"

namespace qlws::test {
namespace {

class CloudListView : public AppFixture {
 protected:
  // Two local files, one of them with a cloud copy; a cache holding that
  // copy (renamed in the cloud), a list named like the other file, and
  // three lists of the cloud alone.
  App& make_view(bool logged_in) {
    AppConfig config;
    config.cloud_mode = logged_in;
    config.list_token = logged_in ? "token" : "";
    config.cloud_map["一区.txt"] = {11, "s11", "h", 1};
    config.cloud_map["旧.txt"] = {99, "s99", "h", 1};  // its file is gone
    config.remote_cache = {
        {11, "改名了.txt", "s11", 10, 0, 1, 0},
        {12, "南区/二区.txt", "s12", 10, 0, 1, 0},
        kOnlyInCloud,
        {14, "云端乙", "s14", 100, 0, 1'700'000'000, 0},
        {15, "远未来", "s15", 1, 0, std::uint64_t{1} << 62, 0},
        {99, "旧.txt", "s99", 5, 0, 1, 0},
    };
    config.visit_counts["南区/二区.txt"] = 4;
    App& app = make_app(config);
    write_file(list_file("一区.txt"), "[一区]\n");
    write_file(list_file("南区/二区.txt"), "[二区]\n");
    return app;
  }

  static inline const RemoteListItem kOnlyInCloud{13, "云端甲", "s13", 2048, 7, 0, 0};
};

TEST_F(CloudListView, LoggedOutShowsLocalRowsOnly) {
  App& app = make_view(false);
  app.refresh_list_view();
  ASSERT_EQ(ui_.list_rows.size(), 2u);
  for (const RowCells& row : ui_.list_rows) {
    EXPECT_EQ(row[0], "本地");
    EXPECT_EQ(row[5], "未登录");
  }
  EXPECT_EQ(ui_.list_rows[1][4], "4");
  ASSERT_EQ(app.list_view().size(), 2u);
  for (const ListRowFacts& row : app.list_view().facts()) EXPECT_TRUE(std::holds_alternative<LocalListRow>(row.row));
}

TEST_F(CloudListView, LoggedInShowsCloudStateAndCloudOnlyRows) {
  App& app = make_view(true);
  app.refresh_list_view();
  const auto& rows = ui_.list_rows;
  ASSERT_EQ(rows.size(), 6u);
  const std::vector<std::string> names = {rows[0][1], rows[1][1], rows[2][1],
                                          rows[3][1], rows[4][1], rows[5][1]};
  // Local rows in catalogue order, then the cache in stored order, without
  // the copy of 一区.txt (by id) and the list named like 南区/二区.txt.
  EXPECT_EQ(names,
            (std::vector<std::string>{"一区.txt", "二区.txt", "云端甲", "云端乙", "远未来", "旧.txt"}));
  EXPECT_EQ(rows[0][0], "本地&云端");
  EXPECT_EQ(rows[0][5], "已同步");
  EXPECT_EQ(rows[1][0], "本地");
  EXPECT_EQ(rows[1][5], "未上传");
  EXPECT_EQ(rows[2], (RowCells{"云端", "云端甲", "-", "2.0 KB", "7", "云端"}));
  EXPECT_EQ(rows[3][2], "2023-11-15 06:13:20");
  EXPECT_EQ(rows[3][0], "云端");

  const auto& cache = app.list_view().facts();
  ASSERT_EQ(cache.size(), 6u);
  EXPECT_EQ(std::get<LocalListRow>(cache[1].row).rel_name, "南区/二区.txt");
  EXPECT_EQ(std::get<CloudOnlyRow>(cache[2].row).item, kOnlyInCloud);
}

}  // namespace
}  // namespace qlws::test
