// The operator acts while a cloud worker waits for the service's answer
// (held at the fake service's gate): what the map, the cache, the session and
// the files hold once the worker has reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/content/fingerprint.hpp"
#include "cloud_app_fixture.hpp"
#include "main/app/dialogs.hpp"

namespace qlws::test {
namespace {

class WorkerRace;

struct Race {
  const char* what;
  void (*act)(WorkerRace&);    // while the held answer waits
  void (*check)(WorkerRace&);  // once the worker has reported
};

class WorkerRace : public CloudAppTest, public ::testing::WithParamInterface<Race> {
 public:
  // What the cases of the table reach.
  using CloudAppTest::app_;
  using CloudAppTest::cloud_;
  using CloudAppTest::last_cloud_status;
  using CloudAppTest::list_file;
  using CloudAppTest::stored_config;
  using CloudAppTest::tick_until;
  using CloudAppTest::tick_until_line;
  using CloudAppTest::ui_;

  // a.txt, changed since its upload to the cloud list `id_`: a sync updates it.
  App& start_with_a_synced_file() {
    App& app = make_app(cloud_config(true));
    id_ = cloud_.add_list("a.txt", "[old]\n");
    suffix_ = cloud_.lists().at(0).access_suffix;
    write_file(list_file("a.txt"), "[new]\n");
    put_cloud_entry("a.txt", {id_, suffix_, content_fingerprint("[old]\n"), 1});
    app.refresh_views();
    return app;
  }
  std::size_t lines_starting(std::string_view start) const {
    const auto lines = ui_.line_texts();
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const auto& l) { return l.starts_with(start); }));
  }
  CloudMap stored_map() const { return stored_config().cloud_map; }

  std::uint64_t id_ = 0;
  std::string suffix_;
};

// The worker's answer for a.txt comes back after the operator's action.
TEST_P(WorkerRace, OneFileSynchronisedMeanwhile) {
  const Race& race = GetParam();
  SCOPED_TRACE(race.what);
  App& app = start_with_a_synced_file();
  cloud_.hold_next("list_update");
  app.start_sync_one("a.txt");
  ASSERT_TRUE(cloud_.wait_until_held());
  race.act(*this);
  cloud_.release();
  ASSERT_TRUE(tick_until_line("已同步到云端"));
  race.check(*this);
  EXPECT_EQ(lines_starting("[警告] 云端令牌失效"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WorkerRace,
    ::testing::Values(
        // The entry moved with the file; the worker's write for the old name
        // would make the next a.txt update the renamed file's cloud list.
        Race{"rename",
             [](WorkerRace& t) {
               t.ui_.answers = {FakeUi::Text{"b.txt"}};
               t.app_->rename_list_file_command("a.txt");
             },
             [](WorkerRace& t) {
               const CloudMap map = t.stored_map();
               EXPECT_FALSE(map.contains("a.txt"));
               ASSERT_TRUE(map.contains("b.txt"));
               EXPECT_EQ(map.at("b.txt").id, t.id_);
               EXPECT_EQ(read_file(t.list_file("b.txt")), "[new]\n");
             }},
        // The file and its cloud copy are gone; no entry comes back.
        Race{"delete",
             [](WorkerRace& t) {
               t.ui_.answers = {FakeUi::Button{kYesId}};
               t.app_->delete_list_file_command("a.txt");
               ASSERT_TRUE(t.tick_until_line("已同步删除云端副列表"));
             },
             [](WorkerRace& t) {
               EXPECT_TRUE(t.stored_map().empty());
               EXPECT_TRUE(t.cloud_.lists().empty());
               EXPECT_FALSE(std::filesystem::exists(t.list_file("a.txt")));
             }},
        // The cloud list is deleted; an entry written back would point at it
        // and every later sync of a.txt would fail.
        Race{"cloud delete",
             [](WorkerRace& t) {
               t.ui_.answers = {FakeUi::Button{kYesId}};
               t.app_->delete_cloud_list_command(RemoteListItem{t.id_, "a.txt", t.suffix_, 0, 0, 0, 0});
               ASSERT_TRUE(t.tick_until_line("已同步删除云端副列表"));
             },
             [](WorkerRace& t) {
               EXPECT_FALSE(t.stored_map().contains("a.txt"));
               t.app_->start_sync_one("a.txt");
               ASSERT_TRUE(t.tick_until([&] { return t.lines_starting("已同步到云端") == 2; }));
               EXPECT_EQ(t.lines_starting("[警告] 同步失败"), 0u);
               EXPECT_NE(t.stored_map().at("a.txt").id, t.id_);
             }},
        // Logged out: the cache of the ended session is not refilled, and its
        // result sets no status.
        Race{"logout",
             [](WorkerRace& t) { t.app_->logout(); },
             [](WorkerRace& t) {
               const AppConfig stored = t.stored_config();
               EXPECT_FALSE(stored.cloud_mode);
               EXPECT_TRUE(stored.remote_cache.empty());
               EXPECT_EQ(t.last_cloud_status(), "登录后可用云端");
               EXPECT_FALSE(t.app_->cloud_session().quota());
             }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

using SessionRace = WorkerRace;

// A sync of the old session is answered after a logout and a new login: its
// rejected token neither ends the new session nor sets its status, and the
// sync the login asked for runs after it, not beside it.
TEST_F(SessionRace, SyncOfAnEarlierSessionAfterANewLogin) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("a.txt"), "[a]\n");
  write_file(list_file("b.txt"), "[b]\n");
  cloud_.hold_next("list_create");  // a.txt's; b.txt comes after the logout
  app.start_sync_all();
  ASSERT_TRUE(cloud_.wait_until_held());
  app.logout();
  app.apply_login(LoginSucceeded{cloud_.issue_token(), std::string(kUser), cloud_.cloud_base(), 0});
  cloud_.release();
  ASSERT_TRUE(tick_until_line("云端同步完成：成功 2 个"));
  EXPECT_TRUE(app.logged_in());
  EXPECT_EQ(lines_starting("[警告] 云端令牌失效"), 0u);
  // The earlier session's run is still told, as the work it did.
  EXPECT_EQ(lines_starting("[警告] 云端同步完成：成功 1，失败 1"), 1u);
  EXPECT_EQ(ui_.line_texts().back(), "云端同步完成：成功 2 个，已用 2/20");
  EXPECT_EQ(last_cloud_status(), "云端同步成功 · 已用 2/20");
  const AppConfig stored = stored_config();
  EXPECT_EQ(stored.cloud_map.size(), 2u);
  EXPECT_EQ(stored.remote_cache.size(), 2u);
  EXPECT_EQ(cloud_.lists().size(), 2u);
}

// A second sync-all while one runs starts after it. Side by side, both would
// find no cloud list of the new file's name and both would create one.
TEST_F(SessionRace, SyncAllRequestsNeverOverlap) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("a.txt"), "[a]\n");
  cloud_.hold_next("list_mine");  // the first run's search for a list to adopt
  app.start_sync_all();
  ASSERT_TRUE(cloud_.wait_until_held());
  app.start_sync_all();
  app.start_sync_all();
  cloud_.release();
  ASSERT_TRUE(tick_until([&] { return lines_starting("云端同步完成") == 2; }));
  EXPECT_EQ(cloud_.count("list_create"), 1u);
  EXPECT_EQ(cloud_.lists().size(), 1u);
  EXPECT_FALSE(app.cloud_session().sync_all_running());
}

}  // namespace
}  // namespace qlws::test
