#include "main/console/console_ui.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "main/app/dialogs.hpp"
#include "main/console/commands.hpp"
#include "main/console/table_text.hpp"

namespace qlws {
namespace {

TEST(ConsoleCommandLine, SplitsWordsQuotesAndYes) {
  struct Case {
    const char* line;
    std::string name;
    std::vector<std::string> args;
    bool yes;
  } cases[] = {
      {"start 9600", "start", {"9600"}, false},
      {"  rename  a.txt   \"b c.txt\" ", "rename", {"a.txt", "b c.txt"}, false},
      {"delete --yes \"南区/一区.txt\"", "delete", {"南区/一区.txt"}, true},
      {"-y delete x", "delete", {"x"}, true},
      {"start \"\"", "start", {""}, false},
      {"", "", {}, false},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = parse_command_line(c.line);
    EXPECT_EQ(parsed.name, c.name) << c.line;
    EXPECT_EQ(parsed.args, c.args) << c.line;
    EXPECT_EQ(parsed.yes, c.yes) << c.line;
  }
}

TEST(ConsoleTable, AlignsWideCharacters) {
  EXPECT_EQ(display_width("ab"), 2u);
  EXPECT_EQ(display_width("南区"), 4u);
  const std::string table =
      format_table({"站点", "端口", "c", "d", "e", "f"}, {{"demo", "9589", "运行中", "-", "0", "是"}});
  EXPECT_EQ(table,
            "站点  端口  c       d  e  f\n"
            "demo  9589  运行中  -  0  是");
}

TEST(ConsoleUi, LogLinesColouredOnlyOnATerminal) {
  std::ostringstream plain_out, colour_out;
  ConsoleUi plain(plain_out, nullptr, {false, false});
  ConsoleUi colour(colour_out, nullptr, {true, false});
  for (ConsoleUi* ui : {&plain, &colour}) {
    ui->log_inserted({"[05-01 13:45:07] 已启动\r\nsecond\r\n", kLogGreen, false});
    ui->flush();
  }
  EXPECT_EQ(plain_out.str(), "[05-01 13:45:07] 已启动\nsecond\n");
  EXPECT_EQ(colour_out.str(),
            "\x1b[38;2;0;140;0m[05-01 13:45:07] 已启动\x1b[0m\n"
            "\x1b[38;2;0;140;0msecond\x1b[0m\n");
}

TEST(ConsoleUi, WithoutTerminalQuestionsCancelAndGivenAnswersCount) {
  std::ostringstream out;
  ConsoleUi ui(out, nullptr, {false, false});
  EXPECT_FALSE(confirm(ui, "确定删除“a.txt”吗？"));
  EXPECT_EQ(ui.ask_text("重命名", "请输入新文件名：", "a.txt"), std::nullopt);

  ui.give_button(kYesId);
  EXPECT_TRUE(confirm(ui, "确定删除“a.txt”吗？"));
  ui.give_text_answer("  b.txt\u3000");
  EXPECT_EQ(ui.ask_text("重命名", "请输入新文件名：", "a.txt"), "b.txt");
  ui.give_text_answer(" ");
  EXPECT_EQ(ui.ask_text("重命名", "请输入新文件名：", "a.txt"), std::nullopt);  // blank is a cancel
  ui.flush();
  EXPECT_NE(out.str().find("【Quorlo列表/网站服务器】确定删除“a.txt”吗？"), std::string::npos);
}

TEST(ConsoleUi, TerminalPromptsReadLinesAndKeepTicking) {
  std::ostringstream out;
  auto input = std::make_shared<LineInput>();
  ConsoleUi ui(out, input, {false, true});
  int ticks = 0;
  ui.set_waiting_tick([&] {
    if (++ticks == 2) input->push("2");  // answered while the queues keep draining
  });
  EXPECT_FALSE(confirm(ui, "确定？"));  // "2" is the second button, 否
  EXPECT_GE(ticks, 2);
  input->push("");
  EXPECT_FALSE(confirm(ui, "确定？"));  // Enter takes the default, 否
  input->push("是");
  EXPECT_TRUE(confirm(ui, "确定？"));
  input->push("  9600 ");
  EXPECT_EQ(ui.ask_text("设置端口", "请输入端口号（9588–9999）：", "9589"), "9600");
  input->close();
  EXPECT_EQ(ui.ask_text("设置端口", "请输入端口号（9588–9999）：", "9589"), std::nullopt);
}

}  // namespace
}  // namespace qlws
