// What the App does with each cloud event on its tick: the status label, the
// log lines, the stored quota, the window brought to the front and a fresh
// list view. The events are sent by hand, as a worker would send them.
#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace qlws::test {
namespace {

using Strings = std::vector<std::string>;

// One row of the table below: an event and everything the App should show after a single tick. The
// defaults matter, because a row that leaves out brought_to_front expects the window to stay where
// it is.
struct Reaction {
  const char* what;
  CloudEvent event;
  std::string status;
  Strings lines;
  int brought_to_front = 0;
};

class CloudReaction : public AppFixture, public ::testing::WithParamInterface<Reaction> {};

// Each row gets a fresh App with an empty list directory, so no quota or log line carries over
// from another event. The refresh before the file is written fixes the view without it; the row
// for 新.txt can then appear only if handling the event rebuilt the list.
TEST_P(CloudReaction, SetsStatusLogsAndRefreshesTheListView) {
  const Reaction& r = GetParam();
  // The generated test names hold just an index, so this trace is what tells a reader which row
  // failed.
  SCOPED_TRACE(r.what);
  App& app = make_app();
  app.refresh_list_view();
  write_file(list_file("新.txt"), "[新]\n");  // appears only through the refresh after the event
  send_from_worker(app, r.event);
  app.tick();
  // Guards the back() on the next line, which must not be called on an empty list.
  ASSERT_FALSE(ui_.cloud_statuses.empty());
  EXPECT_EQ(ui_.cloud_statuses.back().first, r.status);
  EXPECT_EQ(ui_.line_texts(), r.lines);
  EXPECT_EQ(ui_.brought_to_front, r.brought_to_front);
  ASSERT_EQ(ui_.list_rows.size(), 1u);
  EXPECT_EQ(ui_.list_rows[0][1], "新.txt");
}

// Builds the per-file messages of a failed synchronisation, numbered from 1: failure_lines(2)
// gives the lines for f1.txt and f2.txt.
std::vector<std::string> failure_lines(int count) {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back("f" + std::to_string(i) + ".txt：列表内容不能为空");
  return out;
}

const CloudQuota kQuota{3, 20};

INSTANTIATE_TEST_SUITE_P(
    Events, CloudReaction,
    ::testing::Values(Reaction{"busy", CloudBusy{}, "云端同步中", {}},
                      Reaction{"sync ok with quota",
                               SyncFinished{3, 0, {}, false, kQuota},
                               "云端同步成功 · 已用 3/20",
                               {"云端同步完成：成功 3 个，已用 3/20"},
                               1},
                      Reaction{"sync ok, quota unknown",
                               SyncFinished{2, 0, {}, false, std::nullopt},
                               "云端同步成功",
                               {"云端同步完成：成功 2 个"},
                               1},
                      Reaction{"sync with failures",
                               SyncFinished{1, 6, failure_lines(6), false, kQuota},
                               "云端同步失败 · 已用 3/20",
                               {"[警告] 云端同步完成：成功 1，失败 6", "[警告] f1.txt：列表内容不能为空",
                                "[警告] f2.txt：列表内容不能为空", "[警告] f3.txt：列表内容不能为空",
                                "[警告] f4.txt：列表内容不能为空", "[警告] f5.txt：列表内容不能为空"},
                               1},
                      Reaction{"file synced",
                               FileSynced{"已同步到云端", "http://c/s.txt", true, kQuota},
                               "云端同步成功 · 已用 3/20",
                               {"已同步到云端：http://c/s.txt"}},
                      Reaction{"file unchanged, no address",
                               FileSynced{"云端已是最新", std::nullopt, true, std::nullopt},
                               "云端同步成功",
                               {"云端已是最新"}},
                      Reaction{"file refused",
                               FileSynced{"列表内容不能为空", std::nullopt, false, std::nullopt},
                               "云端同步失败",
                               {"[警告] 同步失败：列表内容不能为空"}},
                      Reaction{"deleted",
                               CloudDeleted{"旧.txt", false, "", kQuota},
                               "云端同步成功 · 已用 3/20",
                               {"已同步删除云端副列表：旧.txt"}},
                      Reaction{"deletion failed",
                               CloudDeleted{"旧.txt", true, "列表不存在", std::nullopt},
                               "云端同步失败",
                               {"[警告] 云端删除失败（旧.txt）：列表不存在；可到网页列表空间手动删除"}},
                      Reaction{"downloaded",
                               Downloaded{"南区", false, "南区.txt", kQuota},
                               "云端同步成功 · 已用 3/20",
                               {"已下载云端列表“南区”到本地：南区.txt"}},
                      Reaction{"download failed",
                               Downloaded{"南区", true, "未登录", std::nullopt},
                               "云端同步失败",
                               {"[警告] 下载“南区”失败：未登录"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

using CloudQuotaKept = AppFixture;

// The first event brings 4/20 and the next two bring nothing, yet their labels must still show
// 4/20. A missing quota means "not known from this event" and must not erase the stored one.
TEST_F(CloudQuotaKept, QuotaOfAnEarlierEventStaysWhenALaterOneHasNone) {
  App& app = make_app();
  send_from_worker(app, FileSynced{"云端已是最新", std::nullopt, true, CloudQuota{4, 20}});
  send_from_worker(app, CloudDeleted{"旧.txt", false, "", std::nullopt});
  send_from_worker(app, CloudBusy{});
  app.tick();
  // All three events are applied in one tick and each sets the label once, so the indexes below
  // match the order of sending.
  ASSERT_EQ(ui_.cloud_statuses.size(), 3u);
  EXPECT_EQ(ui_.cloud_statuses[1].first, "云端同步成功 · 已用 4/20");
  EXPECT_EQ(ui_.cloud_statuses[2].first, "云端同步中 · 已用 4/20");
  EXPECT_EQ(ui_.cloud_statuses[2].second, (Rgb{200, 120, 0}));
  EXPECT_EQ(app.cloud_session().quota(), (CloudQuota{4, 20}));
}

// A failed login shows a dialog, and the dialog ticks the App again while it
// waits (as a modal loop does). What was queued behind it, and what arrives
// while it is open, is applied inside it in order, and only once.
using CloudEventOrder = AppFixture;

// The outer tick logs "一" and opens its dialog. The tick inside that dialog applies "二", then
// reaches "三", which opens a second dialog, and the tick inside that one applies "四" and "五". The
// log line of a failed login has to be written before its dialog opens, or "二" would come ahead of
// "一".
TEST_F(CloudEventOrder, ADialogThatTicksAgainKeepsTheOrderAndLosesNothing) {
  App& app = make_app();
  FakeUi& ui = ui_;
  send_from_worker(app, LoginFailed{"一"});
  send_from_worker(app, FileSynced{"二", std::nullopt, true, std::nullopt});
  send_from_worker(app, LoginFailed{"三"});
  send_from_worker(app, FileSynced{"四", std::nullopt, false, std::nullopt});
  bool sent_during = false;
  ui.during_dialog = [&] {
    // The hook runs for both dialogs. exchange returns false only the first time, so "五" is sent
    // once and lands behind the events already queued.
    if (!std::exchange(sent_during, true)) {
      send_from_worker(app, FileSynced{"五", std::nullopt, true, std::nullopt});
    }
    app.tick();
  };
  app.tick();
  // A further tick would repeat any event that the nested ticks had applied but left in the queue.
  app.tick();
  EXPECT_EQ(ui.line_texts(), (Strings{"[警告] 云端登录失败：一", "二", "[警告] 云端登录失败：三",
                                     "[警告] 同步失败：四", "五"}));
  EXPECT_EQ(ui.dialog_texts(), (Strings{"云端登录失败：\n一", "云端登录失败：\n三"}));
}

}  // namespace
}  // namespace qlws::test
