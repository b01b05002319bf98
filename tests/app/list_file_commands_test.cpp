// The list-file commands through the App: dialogs, log lines, what reaches
// the disk and config.json, and the cloud work they hand on.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "app/command_helpers.hpp"
#include "common/paths.hpp"
#include "main/app/dialogs.hpp"
#include "common/product.hpp"

namespace qlws::test {
namespace {

// The host expected in the local addresses that the App hands out, taken from a range reserved for
// documentation.
constexpr std::string_view kHost = "203.0.113.9";

class ListFileCommands : public AppFixture {
 protected:
  // Usable before make_app() too, which creates the directories beside them.
  std::filesystem::path list_file(std::string_view rel) const {
    // Must name the same directory as paths_.list_dir, because some tests use that path directly.
    // Slashes in rel lead into sub-directories.
    return dir_.path() / path_from_utf8("列表目录") / path_from_utf8(rel);
  }
  void put(std::string_view rel, std::string_view content = "127.0.0.1:7777\n") const {
    write_file(list_file(rel), content);
  }
  bool exists(std::string_view rel) const { return std::filesystem::exists(list_file(rel)); }

  // The App with its views filled, as the window shows them.
  App& start(AppConfig config = {}) {
    App& app = make_app(std::move(config));
    app.refresh_views();
    // Drops what was logged while starting, so that a test can compare the whole log with the
    // lines of its own command.
    ui_.runs.clear();
    return app;
  }

  std::vector<std::string> local_rows() const {
    std::vector<std::string> names;
    for (const auto& row : app_->list_view().facts()) {
      if (const auto* local = std::get_if<LocalListRow>(&row.row)) names.push_back(local->rel_name);
    }
    return names;
  }

  // Asks the App's rows and not the disk, so it also tells whether a command refreshed the view.
  bool shows(std::string_view rel) const {
    const auto rows = local_rows();
    return std::ranges::find(rows, rel) != rows.end();
  }

  // Searches every status shown so far, so it stays true after the work has ended and can be
  // checked without catching the right moment.
  bool cloud_busy_shown() const {
    return std::ranges::any_of(ui_.cloud_statuses, [](const auto& s) { return s.first.starts_with("云端同步中"); });
  }
};

TEST_F(ListFileCommands, CopyLocalAddressPercentEncodesTheRelName) {
  put("南区/一区 A.txt");
  AppConfig config;
  config.port = 9588;
  App& app = start(config);
  app.copy_local_address("南区/一区 A.txt");
  // Each UTF-8 byte is encoded by itself: 南 is E5 8D 97 and becomes %E5%8D%97. The space becomes
  // %20, and the slash stays as the path separator.
  const std::string url = "http://" + std::string(kHost) +
                          ":9588/%E5%8D%97%E5%8C%BA/%E4%B8%80%E5%8C%BA%20A.txt";
  EXPECT_EQ(ui_.clipboard, std::vector<std::string>{url});
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"已复制本地地址：" + url});
}

TEST_F(ListFileCommands, ACommandOnARowThatIsNotShownDoesNothing) {
  App& app = start();
  put("late.txt");  // on disk, but the view was filled before it came
  app.copy_local_address("late.txt");
  app.delete_list_file_command("late.txt");
  app.edit_list_file("late.txt");
  app.rename_list_file_command("late.txt");
  app.duplicate_list_file_command("late.txt");
  EXPECT_TRUE(ui_.dialogs.empty());
  EXPECT_TRUE(ui_.text_prompts.empty());
  EXPECT_TRUE(ui_.runs.empty());
  EXPECT_TRUE(ui_.clipboard.empty());
  EXPECT_TRUE(ui_.edited.empty());
  EXPECT_TRUE(exists("late.txt"));
  EXPECT_FALSE(exists("late (1).txt"));
}

TEST_F(ListFileCommands, DeleteAsksFirstAndNoDeletesNothing) {
  put("a.txt");
  AppConfig config;
  config.visit_counts = {{"a.txt", 5}, {"b.txt", 2}};
  App& app = start(config);

  ui_.answers = {FakeUi::Button{kNoId}, FakeUi::Button{kDialogCancelId}};
  app.delete_list_file_command("a.txt");
  app.delete_list_file_command("a.txt");
  EXPECT_TRUE(exists("a.txt"));
  EXPECT_TRUE(ui_.runs.empty());
  ASSERT_EQ(ui_.dialogs.size(), 2u);
  const TaskDialog& dialog = ui_.dialogs.front();
  EXPECT_EQ(dialog.title, kProductTitle);
  EXPECT_EQ(dialog.content, "确定删除“a.txt”吗？\n删除后将无法恢复。");
  EXPECT_EQ(dialog.icon, DialogIcon::Warning);
  EXPECT_EQ(dialog.default_button, kNoId);

  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("a.txt");
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"已删除本地 a.txt"});
  const AppConfig stored = stored_config();
  EXPECT_FALSE(stored.visit_counts.contains("a.txt"));  // the counter went with the file
  EXPECT_EQ(stored.visit_counts.at("b.txt"), 2u);
  EXPECT_TRUE(local_rows().empty());
  EXPECT_FALSE(cloud_busy_shown());
}

TEST_F(ListFileCommands, DeleteLoggedOutKeepsTheCloudEntryAndAsksThePlainQuestion) {
  put("a.txt");
  App& app = start();
  put_cloud_entry("a.txt", {7, "abc", "h", 1});
  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("a.txt");
  EXPECT_EQ(ui_.dialog_texts(), std::vector<std::string>{"确定删除“a.txt”吗？\n删除后将无法恢复。"});
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_TRUE(stored_config().cloud_map.contains("a.txt"));
  EXPECT_FALSE(cloud_busy_shown());
}

TEST_F(ListFileCommands, DeleteLoggedInWithoutCloudCopyAsksThePlainQuestion) {
  FakeCloudService cloud;
  put("a.txt");
  App& app = start(logged_in_config(cloud));
  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("a.txt");
  EXPECT_EQ(ui_.dialog_texts(), std::vector<std::string>{"确定删除“a.txt”吗？\n删除后将无法恢复。"});
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_FALSE(cloud_busy_shown());
  EXPECT_EQ(cloud.count("list_delete"), 0u);
}

TEST_F(ListFileCommands, DeleteLoggedInWithCloudCopyDeletesBoth) {
  FakeCloudService cloud;
  put("a.txt");
  App& app = start(logged_in_config(cloud));
  const std::uint64_t id = cloud.add_list("a.txt", "127.0.0.1:7777\n");
  put_cloud_entry("a.txt", {id, "sfx", "h", 1});
  ui_.during_dialog = [&] { app.tick(); };  // the queues keep draining while it asks

  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("a.txt");
  EXPECT_EQ(ui_.dialog_texts(),
            std::vector<std::string>{"确定删除“a.txt”吗？\n\n将同时删除：\n· 本地列表文件\n· 对应云端副列表（直链立即失效）"
                                     "\n\n删除后无法恢复。"});
  EXPECT_FALSE(exists("a.txt"));
  EXPECT_TRUE(cloud_busy_shown());
  ASSERT_TRUE(tick_until(app, [&] { return has_line(ui_, "已同步删除云端副列表：a.txt"); }));
  EXPECT_EQ(ui_.line_texts().front(), "已删除本地 a.txt");
  EXPECT_TRUE(cloud.lists().empty());
  EXPECT_FALSE(stored_config().cloud_map.contains("a.txt"));
}

TEST_F(ListFileCommands, DeleteOfAFileAlreadyGoneLogsTheFailure) {
  put("a.txt");
  AppConfig config;
  config.visit_counts = {{"a.txt", 5}};
  App& app = start(config);
  std::filesystem::remove(list_file("a.txt"));
  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("a.txt");
  ASSERT_EQ(ui_.lines().size(), 1u);
  EXPECT_TRUE(ui_.line_texts().front().starts_with("[警告] 删除 a.txt 失败：")) << ui_.line_texts().front();
  EXPECT_EQ(ui_.lines().front().colour, kLogRed);
  EXPECT_EQ(stored_config().visit_counts.at("a.txt"), 5u);  // nothing else changed
}

TEST_F(ListFileCommands, EditOpensTheFileInTheEditor) {
  put("sub/a.txt");
  App& app = start();
  app.edit_list_file("sub/a.txt");
  // The editor receives the full path, while the log line keeps the name relative to the list
  // directory.
  EXPECT_EQ(ui_.edited, std::vector<std::string>{path_to_utf8(paths_.list_dir / "sub" / "a.txt")});
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"正在编辑 sub/a.txt，保存后程序会自动刷新列表"});
}

TEST_F(ListFileCommands, RenameAnswers) {
  struct Case {
    const char* answer;  // nullptr: cancelled
    std::vector<std::string> lines;
    const char* file_after;
  } cases[] = {
      {" b.txt ", {"已重命名 a.txt → b.txt"}, "b.txt"},
      {"x/y.txt", {"[警告] 重命名失败：文件名不合法"}, "a.txt"},
      {"x\\y.txt", {"[警告] 重命名失败：文件名不合法"}, "a.txt"},
      {"..", {"[警告] 重命名失败：文件名不合法"}, "a.txt"},
      {"c.txt", {"[警告] 重命名失败：目标文件名已存在"}, "a.txt"},
      {"a.txt", {"[警告] 重命名失败：目标文件名已存在"}, "a.txt"},
      {nullptr, {}, "a.txt"},
  };
  App& app = start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "(cancel)");
    std::filesystem::remove_all(paths_.list_dir);
    put("a.txt", "A");
    put("c.txt", "C");
    app.refresh_list_view();
    ui_.runs.clear();
    ui_.text_prompts.clear();
    ui_.answers = {FakeUi::Text{c.answer ? std::optional<std::string>(c.answer) : std::nullopt}};
    app.rename_list_file_command("a.txt");
    ASSERT_EQ(ui_.text_prompts.size(), 1u);
    EXPECT_EQ(ui_.text_prompts[0].title, "重命名");
    EXPECT_EQ(ui_.text_prompts[0].prompt, "请输入新文件名：");
    EXPECT_EQ(ui_.text_prompts[0].initial, "a.txt");
    EXPECT_EQ(ui_.line_texts(), c.lines);
    EXPECT_EQ(read_file(list_file(c.file_after)), "A");
    EXPECT_EQ(read_file(list_file("c.txt")), "C");
  }
}

TEST_F(ListFileCommands, RenameInASubDirectoryMovesCounterAndCloudEntry) {
  put("sub/a.txt");
  AppConfig config;
  config.visit_counts = {{"sub/a.txt", 4}};
  App& app = start(config);
  const CloudEntry entry{11, "sfx", "hash", 99};
  put_cloud_entry("sub/a.txt", entry);
  ui_.during_dialog = [&] { app.tick(); };
  ui_.answers = {FakeUi::Text{"b.txt"}};
  app.rename_list_file_command("sub/a.txt");

  EXPECT_EQ(ui_.text_prompts.at(0).initial, "a.txt");
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"已重命名 sub/a.txt → sub/b.txt"});
  EXPECT_TRUE(exists("sub/b.txt"));
  EXPECT_FALSE(exists("sub/a.txt"));
  const AppConfig stored = stored_config();
  EXPECT_EQ(stored.visit_counts.at("sub/b.txt"), 4u);
  EXPECT_FALSE(stored.visit_counts.contains("sub/a.txt"));
  EXPECT_EQ(stored.cloud_map.at("sub/b.txt"), entry);
  EXPECT_FALSE(stored.cloud_map.contains("sub/a.txt"));
  EXPECT_EQ(local_rows(), std::vector<std::string>{"sub/b.txt"});
}

TEST_F(ListFileCommands, DuplicateTakesTheNextFreeName) {
  put("a.txt", "A");
  put("a (1).txt", "A1");
  put("sub/readme", "R");
  App& app = start();
  app.duplicate_list_file_command("a.txt");
  app.duplicate_list_file_command("sub/readme");
  EXPECT_EQ(read_file(list_file("a (2).txt")), "A");
  EXPECT_EQ(read_file(list_file("sub/readme (1)")), "R");
  EXPECT_EQ(ui_.line_texts(),
            (std::vector<std::string>{"已复制到列表目录：a (2).txt", "已复制到列表目录：sub/readme (1)"}));
  EXPECT_TRUE(shows("a (2).txt"));
  EXPECT_FALSE(cloud_busy_shown());  // logged out: nothing to upload
}

TEST_F(ListFileCommands, DuplicateOfAFileAlreadyGoneLogsTheFailure) {
  put("a.txt");
  App& app = start();
  std::filesystem::remove(list_file("a.txt"));
  app.duplicate_list_file_command("a.txt");
  ASSERT_EQ(ui_.lines().size(), 1u);
  EXPECT_TRUE(ui_.line_texts().front().starts_with("[警告] 复制失败：")) << ui_.line_texts().front();
}

TEST_F(ListFileCommands, DuplicateLoggedInUploadsTheCopy) {
  FakeCloudService cloud;
  put("a.txt", "127.0.0.1:7777\n");
  App& app = start(logged_in_config(cloud));
  app.duplicate_list_file_command("a.txt");
  EXPECT_TRUE(cloud_busy_shown());
  ASSERT_TRUE(tick_until(app, [&] { return stored_config().cloud_map.contains("a (1).txt"); }));
  ASSERT_TRUE(tick_until(app, [&] { return app.cloud_session().status() != CloudStatus::Busy; }));
  ASSERT_EQ(cloud.lists().size(), 1u);
  EXPECT_EQ(cloud.lists().front().name, "a (1).txt");
}

TEST_F(ListFileCommands, ImportCopiesTheFilesAndSkipsFolders) {
  put("x.txt", "old");
  TempDir outside;
  write_file(outside / "x.txt", "new");
  write_file(outside / "y.cfg", "Y");
  std::filesystem::create_directories(outside / "folder");
  write_file(outside / "folder" / "inner.txt", "I");
  App& app = start();
  // The folder and the missing file are passed over without a line of their own, and the count
  // covers only the two files copied. A name already taken gets a number, so the old x.txt
  // survives.
  app.import_dropped({outside / "x.txt", outside / "folder", outside / "y.cfg", outside / "missing.txt"});
  EXPECT_EQ(ui_.line_texts(), std::vector<std::string>{"已导入 2 个文件到列表目录"});
  EXPECT_EQ(read_file(list_file("x.txt")), "old");
  EXPECT_EQ(read_file(list_file("x (1).txt")), "new");
  EXPECT_EQ(read_file(list_file("y.cfg")), "Y");
  EXPECT_FALSE(exists("folder"));
  EXPECT_FALSE(exists("inner.txt"));
  EXPECT_TRUE(shows("x (1).txt"));
}

TEST_F(ListFileCommands, ImportOfFoldersOnly) {
  TempDir outside;
  std::filesystem::create_directories(outside / "one");
  std::filesystem::create_directories(outside / "two");
  App& app = start();
  app.import_dropped({outside / "one", outside / "two"});
  ASSERT_EQ(ui_.lines().size(), 1u);
  // Compares the colour too, because this line has to appear as a warning.
  EXPECT_EQ(ui_.lines().front(), (LoggedLine{"[警告] 没有可导入的文件", kLogRed}));
  EXPECT_FALSE(cloud_busy_shown());
}

TEST_F(ListFileCommands, ImportWhileLoggedInSynchronisesEvenWhenNothingCame) {
  FakeCloudService cloud;
  put("a.txt", "127.0.0.1:7777\n");
  TempDir outside;
  std::filesystem::create_directories(outside / "folder");
  App& app = start(logged_in_config(cloud));
  app.import_dropped({outside / "folder"});
  EXPECT_EQ(ui_.line_texts().front(), "[警告] 没有可导入的文件");
  EXPECT_TRUE(cloud_busy_shown());
  // The import brought nothing, but the sync covers the whole list directory and so uploads a.txt,
  // which was there before.
  ASSERT_TRUE(tick_until(app, [&] { return has_line_starting(ui_, "云端同步完成"); }));
  EXPECT_TRUE(stored_config().cloud_map.contains("a.txt"));
}

TEST_F(ListFileCommands, DropOnTheSiteViewOnlyGivesTheHint) {
  TempDir outside;
  write_file(outside / "x.txt", "X");
  App& app = start();
  app.show_sites();
  app.import_dropped({outside / "x.txt"});
  ASSERT_EQ(ui_.lines().size(), 1u);
  EXPECT_EQ(ui_.line_texts().front(), "请用「新建站点」或把文件夹放入网页目录后刷新");
  EXPECT_FALSE(exists("x.txt"));
}

#ifndef _WIN32
// On Linux "sub\\a.txt" is a file of the list directory itself, not
// sub/a.txt. Its commands act on it alone: the sub-directory's file keeps its
// counter, and no address that would serve the other file is handed out.
TEST_F(ListFileCommands, BackslashNameOnLinuxIsAFileOfItsOwn) {
  put("sub\\a.txt", "own");
  put("sub/a.txt", "other");
  AppConfig config;
  config.visit_counts["sub/a.txt"] = 7;
  App& app = start(config);
  ASSERT_TRUE(shows("sub\\a.txt"));
  const auto row_of = [&](std::string_view rel) {
    const auto rows = local_rows();
    return static_cast<std::size_t>(std::ranges::find(rows, rel) - rows.begin());
  };
  EXPECT_EQ(ui_.list_rows[row_of("sub\\a.txt")][4], "0");
  EXPECT_EQ(ui_.list_rows[row_of("sub/a.txt")][4], "7");

  app.copy_local_address("sub\\a.txt");
  EXPECT_TRUE(ui_.clipboard.empty());
  EXPECT_TRUE(has_line(ui_, "[警告] 列表服务无法提供 sub\\a.txt（文件名不合法），没有本地地址"));

  ui_.answers = {FakeUi::Text{"b.txt"}};
  app.rename_list_file_command("sub\\a.txt");
  EXPECT_EQ(read_file(list_file("b.txt")), "own");
  ui_.answers = {FakeUi::Button{kYesId}};
  app.delete_list_file_command("b.txt");
  EXPECT_FALSE(exists("b.txt"));
  EXPECT_EQ(read_file(list_file("sub/a.txt")), "other");
  EXPECT_EQ(stored_config().visit_counts, (std::map<std::string, std::uint64_t>{{"sub/a.txt", 7}}));
}
#endif

}  // namespace
}  // namespace qlws::test
