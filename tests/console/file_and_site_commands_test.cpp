// The console's list-file and site commands without a terminal: arguments
// become the dialogs' answers, a question without --yes is refused, and a
// name that matches no row does nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/startup.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "main/sites/site_registry.hpp"
#include "support/app_ticks.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class ConsoleFileCommands : public ::testing::Test {
 protected:
  // paths_ is initialised from dir_, so dir_ must stay declared before it. a.txt is written before
  // the views are first filled, which makes it a row that commands can find.
  ConsoleFileCommands() : paths_(*prepare_directories(dir_.path())) {
    write_file(list_file("a.txt"), "A");
    AppOptions options;
    // A fixed answer in place of a network lookup; the addresses expected below contain it.
    options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.9"); };
    options.is_port_free = test::slice_port_probe();
    app_ = std::make_unique<App>(ui_, paths_, load_startup_config(paths_, options.is_port_free), options);
    // Completes the lookup before any command runs, so that printed addresses don't depend on
    // timing.
    EXPECT_TRUE(test::discover_address_now(*app_));
    app_->refresh_views();
    commands_ = std::make_unique<ConsoleCommands>(*app_, ui_);
  }

  std::filesystem::path list_file(std::string_view rel) const { return paths_.list_dir / path_from_utf8(rel); }

  // What the command printed.
  std::string run(std::string_view line) {
    // Emptied first, so the result belongs to this command alone. Nothing is flushed here: run()
    // must have written its output by the time it returns.
    out_.str("");
    EXPECT_NE(commands_->run(line), CommandOutcome::Quit);
    return out_.str();
  }

  static bool says(const std::string& output, std::string_view text) {
    return output.find(text) != std::string::npos;
  }

  TempDir dir_;
  AppPaths paths_;
  std::ostringstream out_;
  // No input queue and both flags off: a question can be answered only by the command's own
  // arguments. app_ and commands_ are built on this object, so it is declared before them and
  // destroyed after them.
  ConsoleUi ui_{out_, nullptr, {false, false}};
  std::unique_ptr<App> app_;
  std::unique_ptr<ConsoleCommands> commands_;
};

TEST_F(ConsoleFileCommands, RenameTakesTheNewNameAsTheAnswer) {
  write_file(list_file("sub/x.txt"), "X");  // came after start-up: the command looks afresh
  EXPECT_TRUE(says(run("rename a.txt \"b c.txt\""), "已重命名 a.txt → b c.txt"));
  EXPECT_EQ(read_file(list_file("b c.txt")), "A");
  // A backslash works as a separator too, and the new name is taken within the file's own
  // directory: sub/x.txt becomes sub/y.txt.
  EXPECT_TRUE(says(run("rename sub\\x.txt y.txt"), "已重命名 sub/x.txt → sub/y.txt"));
  EXPECT_TRUE(says(run("rename a.txt"), "用法：rename <文件> <新名>"));
}

TEST_F(ConsoleFileCommands, DeleteWithoutYesAndWithoutTerminalDeletesNothing) {
  // The question is still printed, so the output shows what was refused.
  const std::string refused = run("delete a.txt");
  EXPECT_TRUE(says(refused, "确定删除“a.txt”吗？")) << refused;
  EXPECT_TRUE(says(refused, "（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）")) << refused;
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));

  EXPECT_TRUE(says(run("delete a.txt --yes"), "已删除本地 a.txt"));
  EXPECT_FALSE(std::filesystem::exists(list_file("a.txt")));
}

TEST_F(ConsoleFileCommands, UnknownFileIsNamedAndNothingHappens) {
  // With --yes given, only the unmatched name can prevent a deletion. The whole output is
  // compared, so nothing else may be printed.
  const std::string output = run("delete --yes nothing.txt");
  EXPECT_EQ(output, "没有名为“nothing.txt”的本地列表文件（输入 lists 查看）\n");
  EXPECT_TRUE(std::filesystem::exists(list_file("a.txt")));
}

TEST_F(ConsoleFileCommands, AddressDuplicateImportAndEdit) {
  EXPECT_TRUE(says(run("address a.txt"), "http://203.0.113.9:9588/a.txt\n"));
  // The number goes before the extension: a.txt gives a (1).txt.
  EXPECT_TRUE(says(run("duplicate a.txt"), "已复制到列表目录：a (1).txt"));

  TempDir outside;
  write_file(outside / "n.txt", "N");
  write_file(outside / "m.txt", "M");
  app_->show_sites();  // the console has no drop target: import always means the lists
  const std::string imported =
      run("import \"" + path_to_utf8(outside / "n.txt") + "\" \"" + path_to_utf8(outside / "m.txt") + "\"");
  EXPECT_TRUE(says(imported, "已导入 2 个文件到列表目录")) << imported;
  EXPECT_EQ(read_file(list_file("m.txt")), "M");

  // Without a terminal the command tells where the file is.
  const std::string edited = run("edit a.txt");
  EXPECT_TRUE(says(edited, "文件位置：" + path_to_utf8(list_file("a.txt")))) << edited;
}

TEST_F(ConsoleFileCommands, SiteCommands) {
  EXPECT_TRUE(says(run("site-new demo"), "已创建站点「demo」"));
  // Points at the site's entry in the App's configuration, so it must not be read after
  // site-delete has removed that entry.
  const SiteConfig* site = find_site(app_->state().config, "demo");
  ASSERT_NE(site, nullptr);

  EXPECT_TRUE(says(run("site-port demo abc"), "端口格式不正确"));
  EXPECT_TRUE(says(run("site-address demo"), "站点地址：http://203.0.113.9:" + std::to_string(site->port)));
  EXPECT_TRUE(says(run("site-toggle demo"), "站点「demo」已停用"));
  EXPECT_TRUE(says(run("site-open demo"), "已打开站点目录："));
  EXPECT_TRUE(says(run("site-toggle nothing"), "没有名为“nothing”的站点（输入 sites 查看）"));

  EXPECT_TRUE(says(run("site-delete demo"), "（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）"));
  // A refused deletion leaves the site's directory in place; the confirmed one below removes the
  // directory as well.
  EXPECT_TRUE(std::filesystem::exists(paths_.web_dir / "demo"));
  EXPECT_TRUE(says(run("site-delete demo --yes"), "已删除站点「demo」"));
  EXPECT_FALSE(std::filesystem::exists(paths_.web_dir / "demo"));
}

// "stats" names what it shows as the other commands do (a list file as
// "lists" shows it, a backslash too, else a site), refuses a name of
// neither, and prints JSON on request.
TEST_F(ConsoleFileCommands, StatsNamesAFileOrASiteAndPrintsJsonOnRequest) {
  write_file(list_file("南区/b.txt"), "B");
  EXPECT_TRUE(says(run("site-new demo"), "已创建站点「demo」"));
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"stats", "列表服务"},
      {"stats 南区/b.txt", "列表文件 南区/b.txt"},
      {"stats 南区\\b.txt", "列表文件 南区/b.txt"},
      {"stats demo", "站点 demo"},
      {"stats nowhere", "没有名为“nowhere”的列表文件或站点"},
      {"stats a.txt demo", "用法：stats [文件或站点] [--json]"},
  };
  for (const auto& c : cases) EXPECT_TRUE(says(run(c.line), c.shown)) << c.line << "\n" << out_.str();
  EXPECT_EQ(commands_->run("stats nowhere"), CommandOutcome::Failed);
  const std::string json = run("stats a.txt --json");
  EXPECT_TRUE(json.starts_with("{\"kind\":\"list_file\",\"name\":\"a.txt\"")) << json;
}

#ifndef _WIN32
// On Linux a backslash may stand in a file's own name: the list service
// cannot serve such a file, and "stats" says so rather than that it is not there.
TEST_F(ConsoleFileCommands, StatsOfAFileTheListServiceCannotServeSaysWhy) {
  write_file(list_file("c\\d.txt"), "D");
  const std::string said = run("stats c\\d.txt");
  EXPECT_TRUE(says(said, "列表服务无法提供 c\\d.txt（文件名不合法），没有访问统计")) << said;
  EXPECT_EQ(commands_->run("stats c\\d.txt"), CommandOutcome::Failed);
}
#endif

}  // namespace
}  // namespace qlws
