#include <gtest/gtest.h>

#include "common/text/outside_text.hpp"
#include "common/text/utf8.hpp"

namespace qlws {
namespace {

TEST(OutsideText, NothingInItStartsALineOrDrivesTheTerminal) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"用户名或密码错误", "用户名或密码错误"},
      // A forged line of its own after a line break, in every spelling.
      {"失败\n[05-01 13:45:07] 登录成功", "失败 [05-01 13:45:07] 登录成功"},
      {"a\r\nb\rc\td\x0B" "e\x0C" "f", "a  b c d e f"},
      {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a b c d"},  // NEL, U+2028, U+2029
      // Escape sequences, other C0 and C1 controls, DEL.
      {"\x1B[2J\x1B]0;title\x07ok", fffd + "[2J" + fffd + "]0;title" + fffd + "ok"},
      {std::string("a\0b", 3) + "\x7F" "\xC2\x9B" "31m", "a" + fffd + "b" + fffd + fffd + "31m"},
      // Bidirectional overrides and isolates reorder what is shown.
      {"x\xE2\x80\xAE" "cba\xE2\x81\xA6" "y", "x" + fffd + "cba" + fffd + "y"},
      // Bytes that are not UTF-8.
      {"\xFF\xFE" "ok", fffd + fffd + "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_outside_text(c.in), c.out) << c.in;
}

TEST(OutsideText, IsCutAfterItsScalars) {
  const std::string at_limit(kOutsideTextScalars, 'a');
  EXPECT_EQ(shown_outside_text(at_limit), at_limit);
  EXPECT_EQ(shown_outside_text(at_limit + "b"), at_limit + "…");

  std::string chinese;
  for (int i = 0; i < 181; ++i) chinese += "中";
  const std::string cut = shown_outside_text(chinese, 180);
  EXPECT_EQ(scalar_count(cut), 181u);  // 180 and the mark
  EXPECT_TRUE(cut.ends_with("中…"));
  EXPECT_EQ(shown_outside_text(std::string(1 << 20, 'x')).size(), kOutsideTextScalars + 3);
}

}  // namespace
}  // namespace qlws
