// What the console says after each command, and whether the command counts
// as done or failed, without a terminal: the address is shown rather than
// "copied", refusals say why, and every path an import skipped is named.
#include <gtest/gtest.h>

#include <sstream>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/startup.hpp"
#include "main/console/commands.hpp"
#include "main/console/console_ui.hpp"
#include "main/http/http_server.hpp"
#include "support/app_ticks.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// Each test gets a real App over a fresh temporary directory, with its console output captured in
// a string stream. Commands go in as typed text through run(), and the tests read back both the
// outcome and what was printed.
class ConsoleMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two of the files share the name 一区.txt and differ only in their folder, so output that
    // dropped the folder could not tell them apart.
    for (const char* name : {"a.txt", "南区/一区.txt", "北区/一区.txt"}) write_file(list_file(name), "list");
    AppOptions options;
    // A fixed address replaces the network lookup, so the expected links can be spelled out in
    // full.
    options.discover_address = [](HttpCancel&) { return std::optional<std::string>("203.0.113.9"); };
    options.is_port_free = test::slice_port_probe();
    app_ = std::make_unique<App>(ui_, paths_, load_startup_config(paths_, options.is_port_free), options);
    // The address has to be known before any command runs, since address and site-address print
    // it. A failure here also keeps the test body from running.
    ASSERT_TRUE(test::discover_address_now(*app_));
    app_->refresh_views();
    commands_ = std::make_unique<ConsoleCommands>(*app_, ui_);
  }

  std::filesystem::path list_file(std::string_view rel) const { return paths_.list_dir / path_from_utf8(rel); }

  // Declaration order matters from here down: each member is built from earlier ones, and
  // destruction runs in reverse, so the commands go before the app, and the app before the stream
  // and directory.
  TempDir dir_;
  AppPaths paths_ = *prepare_directories(dir_.path());
  std::ostringstream out_;
  ConsoleUi ui_{out_, nullptr, {false, false}};
  std::unique_ptr<App> app_;
  std::unique_ptr<ConsoleCommands> commands_;
};

// Turns an outcome into its name, so that a failed comparison prints Done or Failed rather than a
// bare number.
const char* outcome_name(CommandOutcome outcome) {
  switch (outcome) {
    case CommandOutcome::Done: return "Done";
    case CommandOutcome::Failed: return "Failed";
    case CommandOutcome::Quit: return "Quit";
  }
  return "?";
}

// All rows run against the same App, in table order, and later rows rely on earlier ones: site-new
// must create demo before site-toggle can stop it, and the refused delete must leave a.txt for the
// final delete with --yes.
TEST_F(ConsoleMessages, EachCommandSaysWhatHappened) {
  TempDir outside;
  write_file(outside / "new.txt", "new");
  std::filesystem::create_directories(outside / "folder");
  const std::string missing = path_to_utf8(outside / "missing.txt");
  const std::string folder = path_to_utf8(outside / "folder");
  // One command mixes a missing path, a folder and a good file. It runs three times, once per
  // expected line, and counts as failed each time although new.txt is imported.
  const std::string import = "import \"" + missing + "\" \"" + folder + "\" \"" +
                             path_to_utf8(outside / "new.txt") + "\"";

  struct Case {
    std::string command;
    std::string line;    // a line of the output contains this
    std::string absent;  // and nothing contains this (when not empty)
    CommandOutcome outcome;
  } cases[] = {
      {"site-new demo", "已创建站点「demo」", "", CommandOutcome::Done},
      {"lists", "南区/一区.txt", "", CommandOutcome::Done},
      {"lists", "北区/一区.txt", "", CommandOutcome::Done},
      {"address 南区/一区.txt", "] 本地地址：http://203.0.113.9:9588/%E5%8D%97%E5%8C%BA/%E4%B8%80%E5%8C%BA.txt",
       "已复制", CommandOutcome::Done},
      {"site-address demo", "] 站点地址：http://203.0.113.9:", "已复制", CommandOutcome::Done},
      {"edit a.txt --editor", "没有终端，不打开编辑器", "正在编辑", CommandOutcome::Failed},
      {import, "未导入 " + missing + "：不存在", "", CommandOutcome::Failed},
      {import, "未导入 " + folder + "：是目录，只导入文件", "", CommandOutcome::Failed},
      {import, "已导入 1 个文件到列表目录", "", CommandOutcome::Failed},
      {"import \"" + missing + "\"", "[警告] 没有可导入的文件", "", CommandOutcome::Failed},
      {"delete a.txt", "（没有终端可以回答，按取消处理；命令行上可用 --yes 确认）", "", CommandOutcome::Failed},
      {"delete 无此文件.txt --yes", "没有名为“无此文件.txt”的本地列表文件（输入 lists 查看）", "",
       CommandOutcome::Failed},
      {"rename a.txt", "用法：rename <文件> <新名>", "", CommandOutcome::Failed},
      {"rename a.txt a.txt", "[警告] 重命名失败：目标文件名已存在", "", CommandOutcome::Failed},
      {"start abc", "端口格式不正确，请输入 9588 到 9999 之间的数字", "", CommandOutcome::Failed},
      {"site-toggle 无此站点", "没有名为“无此站点”的站点（输入 sites 查看）", "", CommandOutcome::Failed},
      {"sync", "同步列表需要先登录云端（login）。", "", CommandOutcome::Failed},
      {"logout", "当前未登录云端。", "", CommandOutcome::Done},
      {"frobnicate", "未知命令：frobnicate（输入 help 查看可用命令）", "", CommandOutcome::Failed},
      {"status", "列表服务：已停止", "", CommandOutcome::Done},
      {"site-toggle demo", "站点「demo」已停用", "", CommandOutcome::Done},
      {"delete a.txt --yes", "已删除本地 a.txt", "", CommandOutcome::Done},
      {"quit", "正在停止所有服务并退出…", "", CommandOutcome::Quit},
  };
  for (const Case& c : cases) {
    // Without this reset, text printed by an earlier command could satisfy or break the checks for
    // this one.
    out_.str("");
    const CommandOutcome outcome = commands_->run(c.command);
    const std::string output = out_.str();
    EXPECT_NE(output.find(c.line), std::string::npos) << c.command << "\n" << output;
    if (!c.absent.empty()) {
      EXPECT_EQ(output.find(c.absent), std::string::npos) << c.command << "\n" << output;
    }
    EXPECT_STREQ(outcome_name(outcome), outcome_name(c.outcome)) << c.command << "\n" << output;
  }
}

TEST_F(ConsoleMessages, APortInUseIsSaidInTerminalWords) {
  const std::uint16_t port = test::free_service_port();
  // Holds the port on all interfaces until the test ends, so each retry of the start below finds
  // it taken.
  auto holder = HttpServer::create("0.0.0.0:" + std::to_string(port));
  ASSERT_TRUE(holder);
  ASSERT_EQ(commands_->run("start " + std::to_string(port)), CommandOutcome::Failed);  // ~2 s of retries
  EXPECT_NE(out_.str().find("HTTP 服务启动失败：端口 " + std::to_string(port) +
                            " 已被其他程序占用\n\n请在 config.json 中把 port 改为空闲的端口（9588–9999）后重新启动。"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("设置"), std::string::npos) << "the window's words";
  EXPECT_EQ(out_.str().find("点击"), std::string::npos) << "the window's words";
}

}  // namespace
}  // namespace qlws
