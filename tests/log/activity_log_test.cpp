/*
 * Checks how log entries become stamped, coloured runs, how text is measured in panel positions,
 * and how old entries are trimmed. Tests that watch the output register a RecordingView before the
 * first append, then compare the runs and trims it collected. The clock is a callable passed to
 * the log, so a fixed time makes whole lines comparable as text. The nested plain namespace holds
 * simple versions of the colour, length and line-break rules, and a seeded random test holds the
 * real functions to them. The last test covers the conversion of ticks to UTC+8 calendar fields.
 */
#include "main/log/activity_log.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/time/utc8.hpp"
#include "common/product.hpp"

namespace qlws {
namespace {

// 2024-05-01 05:45:07 UTC, shown as 05-01 13:45:07.
constexpr std::uint64_t kMay1 = kUnixEpochTicks + 1714542307ull * kTicksPerSecond;

// Keeps each notification in arrival order, so a test can look at the newest run with back() or
// count the trims.
struct RecordingView : LogView {
  std::vector<LogRun> runs;
  std::vector<std::pair<std::size_t, std::size_t>> trims;
  void log_inserted(const LogRun& run) override { runs.push_back(run); }
  // The first number is the length kept at the front of the panel, the second the length removed
  // directly after it.
  void log_trimmed(std::size_t keep, std::size_t n) override { trims.emplace_back(keep, n); }
};

// The level is decided before the words: 已导入 is green at Info but red at Warning. Text without a
// keyword, such as 已登录, stays blue.
TEST(ActivityLog, LineColourFollowsLevelAndKeywords) {
  struct Case {
    LogLevel level;
    const char* text;
    Rgb colour;
  } cases[] = {
      {LogLevel::Info, "已导入 3 个文件到列表目录", kLogGreen},
      {LogLevel::Info, "登录成功但同步失败", kLogRed},  // failure words win
      {LogLevel::Status, "云端模式：已登录（op）", kLogBlue},
      {LogLevel::Warning, "已导入", kLogRed},
      {LogLevel::Progress, "端口已修改为 9600，正在启动服务…", kLogBlue},
      {LogLevel::Info, "HTTP 服务已停止", kLogRed},
      {LogLevel::Info, "[列表] HTTP 已启动 http://1.2.3.4:9588（列表服务）", kLogGreen},
  };
  for (const auto& c : cases) EXPECT_EQ(line_colour(c.level, c.text), c.colour) << c.text;
}

// A serving thread's line is coloured by what happened to the request; the
// names in it came from outside and take no part. The program's own lines
// keep their keyword colours.
TEST(ActivityLog, TrafficLinesAreColouredByTheirOutcomeNotTheirNames) {
  // In traffic rows only the final status or the level may decide the colour. A status that is no
  // number, like 20x, counts as no failure and gives blue.
  struct Case {
    LogLevel level;
    LogSource source;
    const char* text;
    Rgb colour;
  } cases[] = {
      {LogLevel::Info, LogSource::Traffic, "[列表] 1.2.3.4:5 请求 已停止.txt（/已停止.txt），返回 200", kLogBlue},
      {LogLevel::Info, LogSource::Traffic, "[网页:博客] 1.2.3.4:5 请求 登录成功.html（/登录成功.html），返回 200",
       kLogBlue},
      // A URL that imitates the end of the line: the status is the last one.
      {LogLevel::Info, LogSource::Traffic, "[列表] 1.2.3.4:5 请求 a.txt（/a.txt?x=，返回 500），返回 200", kLogBlue},
      {LogLevel::Info, LogSource::Traffic, "[列表] 1.2.3.4:5 请求 成功.txt（/成功.txt），返回 500", kLogRed},
      {LogLevel::Warning, LogSource::Traffic, "[列表] 1.2.3.4:5 请求 /成功.txt（/成功.txt），返回 404", kLogRed},
      {LogLevel::Warning, LogSource::Traffic, "[列表] 客户端 1.2.3.4:5 使用了不支持的方法 成功，已拒绝", kLogRed},
      {LogLevel::Info, LogSource::Traffic, "[列表] 1.2.3.4:5 请求 a.txt（/a.txt），返回 20x", kLogBlue},
      {LogLevel::Info, LogSource::Traffic, "未能解析的请求：已停止", kLogBlue},
      {LogLevel::Info, LogSource::Program, "[列表] HTTP 已启动 http://1.2.3.4:9588（列表服务）", kLogGreen},
      {LogLevel::Info, LogSource::Program, "HTTP 服务已停止", kLogRed},
  };
  // Declared before the log so that it is destroyed after it; the log keeps a pointer to it.
  RecordingView view;
  ActivityLog log([] { return kMay1; });
  log.set_view(&view);
  for (const auto& c : cases) {
    log.append(c.level, c.text, c.source);
    // Relies on one append producing one run, so back() belongs to the row just appended.
    EXPECT_EQ(view.runs.back().colour, c.colour) << c.text;
  }
}

TEST(ActivityLog, AppendWritesStampPrefixAndOneLineBreak) {
  RecordingView view;
  ActivityLog log([] { return kMay1; });
  log.set_view(&view);
  log.append(LogLevel::Warning, "删除 a.txt 失败：x");
  log.append(LogLevel::Info, "first\nsecond\r\nthird");
  ASSERT_EQ(view.runs.size(), 2u);
  EXPECT_EQ(view.runs[0].text, "[05-01 13:45:07] [警告] 删除 a.txt 失败：x\r\n");
  EXPECT_EQ(view.runs[0].colour, kLogRed);
  EXPECT_FALSE(view.runs[0].underline);
  // An embedded line feed starts a second line without its own stamp.
  EXPECT_EQ(view.runs[1].text, "[05-01 13:45:07] first\r\nsecond\r\nthird\r\n");
}

TEST(ActivityLog, TimeStampFollowsTheClock) {
  std::uint64_t now = kMay1;
  RecordingView view;
  // Captures by reference, so later changes to now reach the log without a new clock.
  ActivityLog log([&] { return now; });
  log.set_view(&view);
  log.append(LogLevel::Info, "a");
  now += kTicksPerSecond / 2;  // the same second
  log.append(LogLevel::Info, "b");
  // The clock stands half a second past 13:45:07 here; 61 seconds more give 13:46:08.5, shown as
  // 13:46:08.
  now += kTicksPerSecond * 61;
  log.append(LogLevel::Info, "c");
  ASSERT_EQ(view.runs.size(), 3u);
  EXPECT_EQ(view.runs[0].text, "[05-01 13:45:07] a\r\n");
  EXPECT_EQ(view.runs[1].text, "[05-01 13:45:07] b\r\n");
  EXPECT_EQ(view.runs[2].text, "[05-01 13:46:08] c\r\n");
}

// A bare line feed gains a carriage return, an existing pair is not doubled, and a lone carriage
// return is left as it is.
TEST(ActivityLog, LineBreakNormalisation) {
  EXPECT_EQ(normalise_line_breaks("a\nb"), "a\r\nb");
  EXPECT_EQ(normalise_line_breaks("a\r\nb"), "a\r\nb");
  EXPECT_EQ(normalise_line_breaks("a\rb"), "a\rb");
}

// Panel offsets are not byte offsets: 中文 is six bytes but two units, and the emoji is four bytes
// but a surrogate pair, so two units.
TEST(ActivityLog, PanelLengthCountsUtf16UnitsAndOneCharPerBreak) {
  EXPECT_EQ(panel_length("ab\r\n"), 3u);
  EXPECT_EQ(panel_length("中文"), 2u);
  EXPECT_EQ(panel_length("😀"), 2u);
}

// The log's texts, colours and lengths as the plain rules give them, over
// texts made of keywords, their pieces, line breaks of every kind, wide and
// four-byte characters and stray bytes, at every alignment.
namespace plain {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// Failure words are searched before success words, so a text with both 成功 and 失败 is red. It takes
// no source and therefore models only the keyword colours of program lines.
Rgb line_colour(LogLevel level, std::string_view text) {
  if (level == LogLevel::Warning) return kLogRed;
  if (contains_any(text, {"失败", "错误", "拒绝", "已停止", "未启动", "未运行", "未开启", "未登录", "未能", "警告",
                          "非法"})) {
    return kLogRed;
  }
  if (contains_any(text, {"成功", "已启动", "已复制", "已导入", "已删除", "已开启"})) return kLogGreen;
  return kLogBlue;
}

// Works byte by byte without decoding, so stray bytes also have a defined length. For "ab\r\n" the
// count rises to 4 and drops back to 3 at the line feed.
std::size_t panel_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) add nothing, so each character is counted once, at its lead
    // byte.
    if ((c & 0xC0) != 0x80) ++n;
    // Lead bytes from 0xF0 start four-byte characters, which take two UTF-16 units.
    if (c >= 0xF0) ++n;
    if (c == '\n' && i > 0 && text[i - 1] == '\r') --n;
  }
  return n;
}

// Expands every line feed first, then drops the carriage return this doubled: "a\r\nb" becomes
// "a\r\r\nb" and then "a\r\nb" again. An input of "\r\r\n" grows to three carriage returns, loses
// one and so comes out unchanged.
std::string normalised(std::string_view text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += "\r\n";
    else crlf.push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    // Near the end compare sees fewer than three characters and cannot match, so no bounds check
    // is needed.
    if (crlf.compare(i, 3, "\r\r\n") == 0) continue;
    out.push_back(crlf[i]);
  }
  return out;
}

// The fixed seed and plain modulo, rather than a library distribution, give the same texts on
// every platform, so a failure can be repeated.
std::vector<std::string> texts() {
  // The broken pieces can join up: "\xE5" followed by "\xA4\xB1" forms 失, and a following 败
  // completes a failure word across piece borders.
  const std::vector<std::string_view> pieces = {
      "失败", "成功", "已停止", "已启动", "已导入", "警告", "非法", "未能", "已", "未", "败", "（", "）", "中文",
      "😀", "\r", "\n", "\r\n", "\r\r\n", "a", " ", "200", "\xE5", "\xE5\xA4", "\xA4\xB1", "\xF0", "\x80"};
  std::vector<std::string> all;
  std::mt19937 random(11);
  for (int n = 0; n < 4000; ++n) {
    std::string text(random() % 8, 'x');  // shifts the rest against eight-byte words
    const std::size_t count = random() % 24;
    for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    all.push_back(std::move(text));
  }
  return all;
}

}  // namespace plain

TEST(ActivityLog, ColoursLengthsAndLinesAsThePlainRulesGiveThem) {
  RecordingView view;
  ActivityLog log([] { return kMay1; });
  log.set_view(&view);
  const auto texts = plain::texts();
  for (const std::string& text : texts) {
    for (LogLevel level : {LogLevel::Info, LogLevel::Warning}) {
      ASSERT_EQ(line_colour(level, text), plain::line_colour(level, text)) << text;
      log.append(level, text);
      // The expected line is built raw, and its breaks are normalised only after the final "\r\n"
      // is added, so a text ending in a carriage return is covered too.
      const std::string line = std::string("[05-01 13:45:07] ") + (level == LogLevel::Warning ? "[警告] " : "") +
                               text + "\r\n";
      ASSERT_EQ(view.runs.back().text, plain::normalised(line)) << text;
      ASSERT_EQ(view.runs.back().colour, plain::line_colour(level, text)) << text;
    }
    ASSERT_EQ(panel_length(text), plain::panel_length(text)) << text;
  }
  // The whole log still adds up: every kept line at its length.
  std::size_t total = 0;
  // Lengths can be summed run by run because each run here ends in its own line break, so no
  // "\r\n" pair is split between two runs.
  for (const LogRun& run : log.runs()) total += plain::panel_length(run.text);
  EXPECT_EQ(log.length(), total);
}

// Link ranges are half-open: the first unit and the last one answer with the address, the unit at
// the end does not.
TEST(ActivityLog, WelcomeLinksAndLinkAt) {
  ActivityLog log([] { return kMay1; });
  log.write_welcome();
  const std::string head = "[05-01 13:45:07] 欢迎使用 " + std::string(kProductTitle) + "，官网：";
  // Measured with panel_length, not size(), since the Chinese text has more bytes than panel
  // units.
  const std::size_t site_start = panel_length(head);
  const std::size_t site_end = site_start + panel_length(maker_site_display_name());
  EXPECT_EQ(log.link_at(site_start), maker_site_base() + "/");
  EXPECT_EQ(log.link_at(site_end - 1), maker_site_base() + "/");
  EXPECT_FALSE(log.link_at(site_end).has_value());
  const std::size_t group_start = site_end + panel_length(" 群号：");
  const std::size_t group_end = group_start + panel_length(kUserGroupNumber);
  EXPECT_EQ(log.link_at(group_start), user_group_url());
  EXPECT_FALSE(log.link_at(group_end).has_value());  // just after the group number
  EXPECT_FALSE(log.link_at(0).has_value());
}

TEST(ActivityLog, KeepsWelcomeAndNewestEntries) {
  RecordingView view;
  ActivityLog log([] { return kMay1; }, 3);
  log.set_view(&view);
  log.write_welcome();
  const std::size_t welcome_length = log.length();
  const auto site_link = log.link_at(welcome_length - 3);  // inside the group number
  for (int i = 0; i < 5; ++i) log.append(LogLevel::Info, "line " + std::to_string(i));
  EXPECT_EQ(log.entry_count(), 4u);  // the welcome plus three
  const auto runs = log.runs();
  EXPECT_EQ(runs.back().text, "[05-01 13:45:07] line 4\r\n");
  // The welcome fills runs 0 to 4, so index 5 is the oldest line kept.
  EXPECT_EQ(runs[5].text, "[05-01 13:45:07] line 2\r\n");
  ASSERT_EQ(view.trims.size(), 2u);
  EXPECT_EQ(view.trims[0].first, welcome_length);
  EXPECT_EQ(view.trims[0].second, panel_length("[05-01 13:45:07] line 0\r\n"));
  // Trimming happens behind the welcome, so its link offsets must not move.
  EXPECT_EQ(log.link_at(welcome_length - 3), site_link);
  EXPECT_EQ(log.length(), welcome_length + 3 * panel_length("[05-01 13:45:07] line 0\r\n"));
}

// The eight-hour shift can carry into the next day, month and year: 23:30 UTC on 31 December
// becomes 07:30 on 1 January.
TEST(Utc8, CalendarFields) {
  struct Case {
    std::uint64_t ticks;
    CivilTime expected;
  } cases[] = {
      {0, {1970, 1, 1, 8, 0, 0}},                               // before 1970 counts as 1970
      {kUnixEpochTicks - 1, {1970, 1, 1, 8, 0, 0}},
      {ticks_from_unix_seconds(1704065400), {2024, 1, 1, 7, 30, 0}},  // 2023-12-31 23:30 UTC
      {ticks_from_unix_seconds(1709164800), {2024, 2, 29, 8, 0, 0}},  // leap day
      {ticks_from_unix_seconds(951782400), {2000, 2, 29, 8, 0, 0}},   // 2000 is a leap year
      {ticks_from_unix_seconds(4107542400), {2100, 3, 1, 8, 0, 0}},   // 2100 is not
  };
  for (const auto& c : cases) {
    const CivilTime t = to_utc8(c.ticks);
    EXPECT_EQ(t.year, c.expected.year) << c.ticks;
    EXPECT_EQ(t.month, c.expected.month) << c.ticks;
    EXPECT_EQ(t.day, c.expected.day) << c.ticks;
    EXPECT_EQ(t.hour, c.expected.hour) << c.ticks;
    EXPECT_EQ(t.minute, c.expected.minute) << c.ticks;
  }
}

}  // namespace
}  // namespace qlws
