/*
 * Checks how the console turns text into commands and back: a typed line is split into words, a
 * table is laid out in columns, and ConsoleUi writes log lines, questions and clipboard requests
 * to a stream. Of the two flags given to ConsoleUi, the first allows colour and copying, the
 * second allows questions to be answered from the terminal. Answers come either from a LineInput
 * queue or from the give_ calls made beforehand. Output may be held back until flush(), so the
 * tests flush before they compare complete text.
 */
#include "main/console/console_ui.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "main/app/dialogs.hpp"
#include "main/console/commands.hpp"
#include "main/console/table_text.hpp"
#include "main/http/server_handle.hpp"

namespace qlws {
namespace {

// The yes flag is taken out of the arguments wherever it stands, even before the command name. A
// quoted empty word is kept: `start ""` has one empty argument, whereas an empty line has neither
// name nor arguments.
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
  // Widths are counted in terminal columns, not bytes. 运行中 takes six, so the header "c" gets five
  // spaces of padding plus the two between columns. The last column isn't padded, and no line
  // break follows the last row.
  EXPECT_EQ(table,
            "站点  端口  c       d  e  f\n"
            "demo  9589  运行中  -  0  是");
}

TEST(ConsoleUi, LogLinesColouredOnlyOnATerminal) {
  std::ostringstream plain_out, colour_out;
  ConsoleUi plain(plain_out, nullptr, {false, false});
  ConsoleUi colour(colour_out, nullptr, {true, false});
  for (ConsoleUi* ui : {&plain, &colour}) {
    // One entry can hold several lines. Each gets its own colour and reset, with the reset before
    // the line feed, so the colour never runs on into what follows.
    ui->log_inserted({"[05-01 13:45:07] 已启动\r\nsecond\r\n", kLogGreen, false});
    ui->flush();
  }
  EXPECT_EQ(plain_out.str(), "[05-01 13:45:07] 已启动\nsecond\n");
  EXPECT_EQ(colour_out.str(),
            "\x1b[38;2;0;140;0m[05-01 13:45:07] 已启动\x1b[0m\n"
            "\x1b[38;2;0;140;0msecond\x1b[0m\n");
}

// A busy tick logs tens of thousands of lines: they are written as they
// gather, in order and whole, not held until the tick ends.
TEST(ConsoleUi, ManyLogLinesGoOutBeforeTheTickEnds) {
  for (const bool colour : {false, true}) {
    std::ostringstream out;
    ConsoleUi ui(out, nullptr, {colour, false});
    const std::string line(99, 'x');
    for (int i = 0; i < 2000; ++i) ui.log_inserted({line + "\r\n", kLogBlue, false});
    const std::size_t before_flush = out.str().size();
    // 2000 lines of 99 characters and a line feed make 200,000 bytes, so more than 64 KiB must be
    // out already. The check after flush() then expects a held-back rest to appear.
    EXPECT_GT(before_flush, 64u * 1024) << colour;
    ui.flush();
    const std::string shown = out.str();
    EXPECT_GT(shown.size(), before_flush) << colour;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = shown.find(line, at)) != std::string::npos; at += line.size()) ++lines;
    EXPECT_EQ(lines, 2000u) << colour;
    EXPECT_EQ(shown.back(), '\n') << colour;
  }
}

// Every CR LF and every lone CR of a log line becomes one LF on the console.
TEST(ConsoleUi, LogLineBreaksBecomeLineFeeds) {
  // Only CR directly before LF forms a pair: "\r\r\n" is a lone CR and a pair, giving two line
  // feeds, and "\n\r" gives two as well. A CR at the very end isn't held back to wait for an LF.
  const struct {
    const char* run;
    const char* shown;
  } cases[] = {
      {"a\r\n", "a\n"},          {"a\rb\r\n", "a\nb\n"},     {"\r\r\n", "\n\n"},
      {"a\nb", "a\nb"},           {"\r", "\n"},               {"中文\r\n第二行\r", "中文\n第二行\n"},
      {"", ""},                   {"no break", "no break"}, {"\n\r", "\n\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    ConsoleUi ui(out, nullptr, {false, false});
    ui.log_inserted({c.run, kLogBlue, false});
    ui.flush();
    EXPECT_EQ(out.str(), c.shown) << c.run;
  }
}

TEST(ConsoleUi, WithoutTerminalQuestionsCancelAndGivenAnswersCount) {
  std::ostringstream out;
  ConsoleUi ui(out, nullptr, {false, false});
  EXPECT_FALSE(confirm(ui, "确定删除“a.txt”吗？"));
  EXPECT_EQ(ui.ask_text("重命名", "请输入新文件名：", "a.txt"), std::nullopt);

  ui.give_button(kYesId);
  EXPECT_TRUE(confirm(ui, "确定删除“a.txt”吗？"));
  // Blanks are trimmed at both ends, including the ideographic space U+3000.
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
  // The first tick leaves the queue empty, so the prompt has to keep calling back while it waits.
  // The callback stays set for the later prompts but pushes only when the count is exactly 2, so
  // it can't disturb their input.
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
  // Enter keeps the pre-filled text, as the window's field does; a field
  // cleared to blanks is a cancel, and so is Enter when nothing was filled in.
  input->push("");
  EXPECT_EQ(ui.ask_text("填写服务器 IP", "未获取到公网 IP，请填写当前服务器 IP：", "198.51.100.7"), "198.51.100.7");
  input->push(" ");
  EXPECT_EQ(ui.ask_text("填写服务器 IP", "未获取到公网 IP，请填写当前服务器 IP：", "198.51.100.7"), std::nullopt);
  input->push("");
  EXPECT_EQ(ui.ask_text("新建站点", "请输入站点名称：", ""), std::nullopt);
  ui.flush();
  EXPECT_NE(out.str().find("【填写服务器 IP】未获取到公网 IP，请填写当前服务器 IP：（回车沿用“198.51.100.7”，输入空格后回车取消）"),
            std::string::npos)
      << out.str();
  input->close();
  // End of input is a cancel, not an Enter: the pre-filled 9589 must not be taken.
  EXPECT_EQ(ui.ask_text("设置端口", "请输入端口号（9588–9999）：", "9589"), std::nullopt);
}

TEST(ConsoleUi, CopiesOnlyToATerminal) {
  std::ostringstream plain_out, terminal_out;
  ConsoleUi plain(plain_out, nullptr, {false, false});
  ConsoleUi terminal(terminal_out, nullptr, {true, false});
  EXPECT_FALSE(plain.try_copy_to_clipboard("http://x/"));
  plain.flush();
  EXPECT_EQ(plain_out.str(), "");
#ifdef _WIN32
  EXPECT_FALSE(terminal.try_copy_to_clipboard("http://x/")) << "the console host ignores OSC 52";
#else
  EXPECT_TRUE(terminal.try_copy_to_clipboard("http://x/"));
  terminal.flush();
  // The OSC 52 sequence carries the text in base64; the 9 bytes of the address become 12
  // characters without padding.
  EXPECT_EQ(terminal_out.str(), "\x1b]52;c;aHR0cDovL3gv\x07");
#endif
}

TEST(ConsoleUi, BindErrorsAndTheStartHintInTerminalWords) {
  std::ostringstream out;
  ConsoleUi terminal(out, nullptr, {true, true});
  ConsoleUi service(out, nullptr, {false, false});
  // Only the known port-in-use text is reworded to name the port; any other error passes through
  // unchanged, as the next check shows.
  EXPECT_EQ(terminal.bind_error_text(9600, std::string(kPortInUseText)), "端口 9600 已被其他程序占用");
  EXPECT_EQ(terminal.bind_error_text(9600, "监听 0.0.0.0:9600 失败：x"), "监听 0.0.0.0:9600 失败：x");
  EXPECT_EQ(terminal.list_start_hint(), "可用 start <端口> 换一个端口启动。");
  EXPECT_EQ(service.list_start_hint(), "请在 config.json 中把 port 改为空闲的端口（9588–9999）后重新启动。");
}

}  // namespace
}  // namespace qlws
