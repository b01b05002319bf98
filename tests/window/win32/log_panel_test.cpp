// The log panel of the real window: text and colour at the model's positions
// (CJK, emoji, a line longer than an edit control holds by default), links
// that stay right after the top of the log was trimmed, and a panel made
// after lines were logged.
#include <windows.h>
#include <richedit.h>

#include "common/product.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

// The panel's text in [start, end), line breaks as the panel keeps them (CR).
std::string panel_text(HWND panel, std::size_t start, std::size_t end) {
  std::wstring buffer(end - start + 1, L'\0');
  TEXTRANGEW range{{static_cast<LONG>(start), static_cast<LONG>(end)}, buffer.data()};
  const LRESULT copied = SendMessageW(panel, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  buffer.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return win::narrow(buffer);
}

std::size_t panel_size(HWND panel) {
  GETTEXTLENGTHEX request{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return static_cast<std::size_t>(SendMessageW(panel, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0));
}

struct Style {
  COLORREF colour;
  bool underline;
};

Style style_at(HWND panel, std::size_t position) {
  CHARRANGE range{static_cast<LONG>(position), static_cast<LONG>(position + 1)};
  SendMessageW(panel, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(panel, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return {format.crTextColor, (format.dwEffects & CFE_UNDERLINE) != 0};
}

COLORREF rgb(Rgb c) { return RGB(c.r, c.g, c.b); }

// Appends a line and returns where the model put it.
std::pair<std::size_t, std::size_t> logged(App& app, LogLevel level, const std::string& text) {
  const std::size_t start = app.log().length();
  app.log().append(level, text);
  return {start, app.log().length()};
}

class LogPanelTest : public WindowTest {
 protected:
  HWND panel() const { return control(win::kLogPanel); }
  void flush() {
    app().tick();  // applies what came since the last tick, as the timer does
  }
  // The start-up lines are in the panel, the list service's started line
  // (from its thread) with them, so a test's own lines come in a tick of
  // their own.
  bool start_lines_shown() {
    return pump_until([&] {
      flush();
      return panel_text(panel(), 0, panel_size(panel())).find("HTTP 已启动") != std::string::npos;
    });
  }
};

TEST_F(LogPanelTest, LinesSitAtTheModelsPositionsInTheirColours) {
  start();
  struct Line {
    LogLevel level;
    std::string text;
    Rgb colour;
  };
  const std::vector<Line> lines = {
      {LogLevel::Info, "已导入 3 个文件到列表目录 🎮", kLogGreen},
      {LogLevel::Info, "云端同步完成：成功 1，失败 2", kLogRed},
      {LogLevel::Status, "云端模式：已登录（测试账号）", kLogBlue},
      {LogLevel::Warning, "端口 9588 已被占用 😀😀", kLogRed},
      {LogLevel::Progress, "第一行\n第二行", kLogBlue},
  };
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const Line& line : lines) places.push_back(logged(app(), line.level, line.text));
  flush();
  ASSERT_EQ(panel_size(panel()), app().log().length());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].text);
    const auto [start, end] = places[i];
    const std::string shown = panel_text(panel(), start, end);
    // "[MM-DD hh:mm:ss] " then the text; the line ends in the panel's CR.
    std::string expected = (lines[i].level == LogLevel::Warning ? "[警告] " : "") + lines[i].text + "\r";
    for (std::size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n')) {
      expected.replace(at, 1, "\r");
    }
    ASSERT_GE(shown.size(), 17u);
    EXPECT_EQ(shown.substr(17), expected);
    EXPECT_EQ(style_at(panel(), start).colour, rgb(lines[i].colour));
    EXPECT_EQ(style_at(panel(), end - 2).colour, rgb(lines[i].colour));
  }
}

TEST_F(LogPanelTest, HoldsMoreThanAnEditControlsDefaultLimit) {
  start();
  const std::string long_line(900, 'a');
  std::pair<std::size_t, std::size_t> last;
  for (int i = 0; i < 40; ++i) last = logged(app(), LogLevel::Info, "长" + long_line + "尾" + std::to_string(i));
  flush();
  EXPECT_EQ(panel_size(panel()), app().log().length());
  EXPECT_GT(panel_size(panel()), 32'767u);
  EXPECT_EQ(panel_text(panel(), last.second - 4, last.second), "尾39\r");
}

// The panel's text from `start` to its end.
std::string panel_tail(HWND panel, std::size_t start) { return panel_text(panel, start, panel_size(panel)); }

TEST_F(LogPanelTest, KeepsTheNewestLinesAndTheLinksOfTheWelcomeLine) {
  start();
  // Lines arriving at a pace the panel shows in full, tick by tick.
  const std::size_t per_tick = win::LogPanel::kMaxLinesPerFlush;
  const std::size_t lines = win::LogPanel::kMaxLines + 10 * per_tick + 7;
  for (std::size_t i = 0; i < lines; ++i) {
    app().log().append(LogLevel::Info, "请求 " + std::to_string(i));
    if (i % per_tick == per_tick - 1) flush();
  }
  flush();
  auto& panel_lines = program_->window().log_panel();
  EXPECT_EQ(panel_lines.line_count(), win::LogPanel::kMaxLines);
  EXPECT_LT(panel_size(panel()), app().log().length());

  // The welcome line is where the model has it, its links with it.
  const auto runs = app().log().runs();
  const std::size_t group = panel_length(runs[0].text + runs[1].text + runs[2].text);
  EXPECT_EQ(panel_text(panel(), group, group + std::string(kUserGroupNumber).size()), std::string(kUserGroupNumber));
  EXPECT_TRUE(style_at(panel(), group).underline);
  EXPECT_EQ(app().log().link_at(group), user_group_url());
  // Then come the newest lines, the last one last, and no note of lines left out.
  const std::size_t head = panel_length(runs[0].text + runs[1].text + runs[2].text + runs[3].text + runs[4].text);
  const std::string rest = panel_tail(panel(), head);
  EXPECT_TRUE(rest.ends_with("请求 " + std::to_string(lines - 1) + "\r"));
  EXPECT_EQ(rest.find("请求 0\r"), std::string::npos);
  EXPECT_EQ(rest.find("略去"), std::string::npos);

  // A click on the link opens it.
  SendMessageW(panel(), WM_VSCROLL, SB_TOP, 0);
  POINTL point{};
  SendMessageW(panel(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), static_cast<LPARAM>(group + 1));
  SendMessageW(panel(), WM_LBUTTONUP, 0, MAKELPARAM(point.x + 2, point.y + 4));
  EXPECT_EQ(opened_, std::vector<std::string>{user_group_url()});
}

TEST_F(LogPanelTest, AFloodShowsTheNewestLinesAfterANoteOfWhatWasLeftOut) {
  start();
  ASSERT_TRUE(start_lines_shown());
  const std::size_t before = program_->window().log_panel().line_count();
  // Request lines, and amid them one of the program's own, which always shows.
  for (int i = 0; i < 3000; ++i) {
    app().log().append(LogLevel::Info, "请求 " + std::to_string(i), LogSource::Traffic);
    if (i == 1500) app().log().append(LogLevel::Warning, "站点 s1 启动失败");
  }
  flush();
  EXPECT_EQ(program_->window().log_panel().line_count(), before + win::LogPanel::kMaxLinesPerFlush + 1);
  const std::string text = panel_tail(panel(), 0);
  const std::size_t left_out = 3000 - (win::LogPanel::kMaxLinesPerFlush - 1);
  const std::size_t note = text.find("……日志过多，此处略去 " + std::to_string(left_out) + " 行……\r");
  ASSERT_NE(note, std::string::npos) << text;
  EXPECT_EQ(text.find("请求 " + std::to_string(left_out - 1) + "\r"), std::string::npos);
  EXPECT_NE(text.find("请求 " + std::to_string(left_out) + "\r", note), std::string::npos);
  EXPECT_TRUE(text.ends_with("请求 2999\r"));
  EXPECT_NE(text.find("[警告] 站点 s1 启动失败\r"), std::string::npos);
}

TEST_F(LogPanelTest, APanelMadeAfterLinesWereLoggedShowsThem) {
  make_program();
  app().log().append(LogLevel::Warning, "配置文件无效，已改用默认设置");
  ASSERT_TRUE(program_->start());
  flush();
  ASSERT_EQ(panel_size(panel()), app().log().length());
  EXPECT_NE(panel_text(panel(), 0, 60).find("[警告] 配置文件无效"), std::string::npos);
}

}  // namespace
}  // namespace qlws::test
