// The cloud commands of the list view: copying a cloud address of a local
// file or a cloud list, downloading and deleting a cloud list; their dialogs,
// log lines and workers, against the fake cloud service.
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/client/cloud_urls.hpp"
#include "cloud_app_fixture.hpp"
#include "main/app/dialogs.hpp"
#include "common/product.hpp"

namespace qlws::test {
namespace {

using Strings = std::vector<std::string>;
using CloudCommand = CloudAppTest;

// Every notice test goes through here, so the product title, the information icon and the single
// "确定" button are pinned in one place and a test gives only its text.
void expect_notice(const TaskDialog& dialog, std::string_view text) {
  EXPECT_EQ(dialog.title, kProductTitle);
  EXPECT_EQ(dialog.content, text);
  EXPECT_EQ(dialog.icon, DialogIcon::Information);
  // An ASSERT in a helper leaves only the helper: it keeps buttons[0] from being read on an empty
  // list, but the calling test still runs on.
  ASSERT_EQ(dialog.buttons.size(), 1u);
  EXPECT_EQ(dialog.buttons[0].text, "确定");
}

// The cloud list `id` of the fake service as the remote cache holds it.
RemoteListItem item_of(const FakeCloudList& list) {
  // The fields are filled by position, so the order must follow the declaration of RemoteListItem.
  // The size is the content's length in bytes.
  return RemoteListItem{list.id, list.name, list.access_suffix, list.content.size(), 0, list.updated_at, 0};
}

TEST_F(CloudCommand, LocalAddressNeedsALogin) {
  AppConfig config = cloud_config(false);
  // With a map entry in place, the missing login is the one thing left that can stop the copy.
  config.cloud_map["一区.txt"] = {1, "s", "", 0};
  App& app = make_app(config);
  app.copy_cloud_address("一区.txt");
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  expect_notice(ui_.dialogs[0], "请先登录云端后再复制云端地址。");
  EXPECT_TRUE(ui_.clipboard.empty());
  EXPECT_TRUE(ui_.line_texts().empty());
}

// The rows are built while the map has no entry for the file, and the entry is added afterwards.
// The copy can therefore succeed only if the command looks in the cloud records when it runs, not
// in what the row knew.
TEST_F(CloudCommand, LocalAddressComesFromTheMapAWorkerWrote) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("南区/一区.txt"), "[一区]\n");
  app.refresh_list_view();
  // Written after the rows were made, as a worker would.
  put_cloud_entry("南区/一区.txt", {7, "abc123", "h", 1});
  app.copy_cloud_address("南区/一区.txt");
  const std::string address = cloud_.cloud_base() + "/abc123.txt";
  EXPECT_EQ(ui_.clipboard, Strings{address});
  EXPECT_EQ(ui_.line_texts(), Strings{"已复制云端地址：" + address});
  EXPECT_TRUE(ui_.dialogs.empty());
  // The address is put together locally from cloud_base and the stored suffix "abc123", so the
  // service must see no request at all.
  EXPECT_TRUE(cloud_.actions().empty());
}

TEST_F(CloudCommand, LocalFileWithoutCopyIsSynchronisedAfterTheNotice) {
  App& app = make_app(cloud_config(true));
  write_file(list_file("一区.txt"), "[一区]\n");
  // 99 cannot come from the hook here, so the check for 0 below also fails if the dialog never ran
  // the hook.
  std::size_t requests_at_notice = 99;
  ui_.during_dialog = [&] { requests_at_notice = cloud_.actions().size(); };
  app.copy_cloud_address("一区.txt");
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  expect_notice(ui_.dialogs[0], "该文件尚未同步到云端。\n登录后会自动同步，也可稍候再试。");
  EXPECT_EQ(requests_at_notice, 0u);  // the worker starts after the notice
  // No tick has run yet, so the command itself sets this status before it returns.
  EXPECT_EQ(last_cloud_status(), "云端同步中");

  ASSERT_TRUE(tick_until_line("已同步到云端"));
  const auto lists = cloud_.lists();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(ui_.line_texts(),
            Strings{"已同步到云端：" + cloud_list_url(cloud_.cloud_base(), lists[0].access_suffix)});
  EXPECT_TRUE(ui_.clipboard.empty());
  EXPECT_EQ(last_cloud_status(), "云端同步成功 · 已用 1/20");
  // Read back from the file on disk, which shows that the new mapping was saved and not just held
  // in memory.
  EXPECT_EQ(stored_config().cloud_map.count("一区.txt"), 1u);
}

TEST_F(CloudCommand, CloudListAddressNeedsNoLogin) {
  App& app = make_app(cloud_config(false));
  app.copy_cloud_address(RemoteListItem{5, "云端.txt", "s5", 3, 0, 0, 0});
  const std::string address = cloud_.cloud_base() + "/s5.txt";
  EXPECT_EQ(ui_.clipboard, Strings{address});
  EXPECT_EQ(ui_.line_texts(), Strings{"已复制云端地址：" + address});
  EXPECT_TRUE(ui_.dialogs.empty());
}

// The list name has a folder and no extension: "南区/一区" becomes the local file 南区/一区.txt, with
// ".txt" added and the subdirectory created. The map entry is stored under that local path, not
// under the cloud name.
TEST_F(CloudCommand, DownloadWritesTheListIntoTheListDirectory) {
  App& app = make_app(cloud_config(true));
  cloud_.add_list("南区/一区", "[南区]\n");
  app.download_cloud_list_command(item_of(cloud_.lists()[0]));
  EXPECT_EQ(last_cloud_status(), "云端同步中");
  ASSERT_TRUE(tick_until_line("已下载云端列表"));
  EXPECT_EQ(ui_.line_texts(), Strings{"已下载云端列表“南区/一区”到本地：南区/一区.txt"});
  EXPECT_EQ(read_file(list_file("南区/一区.txt")), "[南区]\n");
  EXPECT_EQ(stored_config().cloud_map.count("南区/一区.txt"), 1u);
  EXPECT_EQ(last_cloud_status(), "云端同步成功 · 已用 1/20");
}

TEST_F(CloudCommand, DownloadNeedsALogin) {
  App& app = make_app(cloud_config(false));
  app.download_cloud_list_command(RemoteListItem{5, "云端.txt", "s5", 3, 0, 0, 0});
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  expect_notice(ui_.dialogs[0], "请先登录云端。");
  // An empty status list shows that the command stopped before announcing any work, not merely
  // that a request failed.
  EXPECT_TRUE(ui_.cloud_statuses.empty());
  EXPECT_TRUE(cloud_.actions().empty());
}

TEST_F(CloudCommand, DeletingACloudListAsksFirst) {
  App& app = make_app(cloud_config(true));
  cloud_.add_list("旧列表.txt", "[旧]\n");
  // The answer is queued first because the dialog takes it while the command is still running.
  ui_.answers.push_back(FakeUi::Button{kNoId});
  app.delete_cloud_list_command(item_of(cloud_.lists()[0]));
  ASSERT_EQ(ui_.dialogs.size(), 1u);
  const TaskDialog& asked = ui_.dialogs[0];
  EXPECT_EQ(asked.title, kProductTitle);
  EXPECT_EQ(asked.content,
            "确定删除云端列表“旧列表."
            "txt”吗？\n\n仅删除云端副列表（直链立即失效），\n不会影响本机其他文件。\n\n删除后无法恢复。");
  EXPECT_EQ(asked.icon, DialogIcon::Warning);
  ASSERT_EQ(asked.buttons.size(), 2u);
  // The ids are written as numbers, so a changed constant would show up here. 7 is "否" and also
  // the default button, so confirming by reflex deletes nothing.
  EXPECT_EQ(asked.buttons[0].id, 6);
  EXPECT_EQ(asked.buttons[0].text, "是");
  EXPECT_EQ(asked.buttons[1].id, 7);
  EXPECT_EQ(asked.buttons[1].text, "否");
  EXPECT_EQ(asked.default_button, 7);
  // A status event queued in spite of the "no" would reach the label on this tick.
  app.tick();
  EXPECT_TRUE(ui_.cloud_statuses.empty());
  EXPECT_TRUE(cloud_.actions().empty());
  EXPECT_EQ(cloud_.lists().size(), 1u);
}

TEST_F(CloudCommand, ConfirmedDeletionTakesTheRowItWasGivenEvenIfTheViewChanges) {
  App& app = make_app(cloud_config(true));
  const std::uint64_t id = cloud_.add_list("旧列表.txt", "[旧]\n");
  cloud_.add_list("留下.txt", "[留]\n");
  std::vector<RemoteListItem> cache;
  for (const auto& list : cloud_.lists()) cache.push_back(item_of(list));
  put_remote_cache(cache);
  app.refresh_list_view();
  ASSERT_EQ(app.list_view().size(), 2u);
  // While the question is open a tick rebuilds the rows, in another order.
  ui_.during_dialog = [&] {
    // The reversed copy puts 留下.txt first in the cache. A command that looked up row 0 again after
    // the answer could then delete the wrong list.
    put_remote_cache({cache.rbegin(), cache.rend()});
    app.refresh_list_view();
  };
  ui_.answers.push_back(FakeUi::Button{kYesId});
  // The item comes straight out of a row that the hook replaces before the question is answered.
  app.delete_cloud_list_command(std::get<CloudOnlyRow>(*app.list_view().row_at(0)).item);
  EXPECT_EQ(last_cloud_status(), "云端同步中");
  ASSERT_TRUE(tick_until_line("已同步删除云端副列表"));
  EXPECT_EQ(ui_.line_texts(), Strings{"已同步删除云端副列表：旧列表.txt"});
  const auto lists = cloud_.lists();
  ASSERT_EQ(lists.size(), 1u);
  // The count alone would also be 1 if the wrong list had gone; the id tells which one is left.
  EXPECT_NE(lists[0].id, id);
  ASSERT_EQ(ui_.list_rows.size(), 1u);
  EXPECT_EQ(ui_.list_rows[0][1], "留下.txt");
}

}  // namespace
}  // namespace qlws::test
