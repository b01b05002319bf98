#include <gtest/gtest.h>

#include "common/text/utf8.hpp"
#include "common/text/whitespace.hpp"

namespace qlws {
namespace {

// E4 B8 could still begin a character, so the two bytes share one U+FFFD. A0 can't follow ED, nor
// 90 follow F4, so there each byte is an error of its own: three and four replacements.
TEST(Utf8, LossyReplacesMaximalSubparts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"\xE4\xB8\xAD", "中"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xE4\xB8", "\xEF\xBF\xBD"},             // truncated sequence: one replacement
      {"\xE4\xB8" "a", "\xEF\xBF\xBD" "a"},     // the ASCII byte is kept
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate half
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // Replacement changes the text exactly when it is malformed, so comparing the columns gives
    // the expected validity.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8, Utf16RoundTripAndLoneSurrogates) {
  const std::string text = "a中😀";
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD800, u'a'}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}

// The unit is the scalar, not the byte: "a中😀" is 1 + 3 + 4 bytes but counts as 3.
TEST(Utf8, ScalarsCountAndCut) {
  EXPECT_EQ(scalar_count("a中😀"), 3u);
  EXPECT_EQ(take_scalars("a中😀b", 3), "a中😀");
  EXPECT_EQ(take_scalars("ab", 5), "ab");
}

// Thread names, header values the server keeps and logged targets are cut
// with it.
TEST(Utf8, PrefixIsCutAtACharacterBoundary) {
  const std::string continuations(8, '\x80');
  const struct {
    std::string text;
    std::size_t max_bytes;
    std::string prefix;
  } cases[] = {
      {"http-列表", 15, "http-列表"},
      {"http-网页:demo-site", 15, "http-网页:dem"},
      {"http-网页网页", 15, "http-网页网"},
      {"http-网页网页", 10, "http-网"},
      {"a😀", 4, "a"},
      {"a😀", 5, "a😀"},
      // Not UTF-8: no more than a character's three continuation bytes are
      // given back, however long the run.
      {"a" + continuations, 6, "a\x80\x80"},
      {continuations, 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_prefix(c.text, c.max_bytes), c.prefix) << c.text << " " << c.max_bytes;
  }
}

TEST(WhiteSpace, TrimsTheUnicodeSet) {
  EXPECT_EQ(trim_white_space("\u3000 a b\t\u00A0\u2028"), "a b");
  EXPECT_EQ(trim_white_space("\u200B x"), "\u200B x");  // zero-width space is not white space
  EXPECT_EQ(trim_white_space("  "), "");
  EXPECT_EQ(trim_white_space("\x85"), "\x85");  // a stray byte, not U+0085
  EXPECT_EQ(trim_white_space("\u0085x\u0085"), "x");
}

}  // namespace
}  // namespace qlws
