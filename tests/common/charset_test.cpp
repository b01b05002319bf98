// UTF-16 byte decoding and the choice of encoding by byte-order mark.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text/charset.hpp"
#include "common/text/utf16_bytes.hpp"

namespace qlws {
namespace {

const std::string kR = "\uFFFD";

// A byte string literal with its NUL bytes kept.
template <std::size_t N>
std::string b(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// What fail mode gives: the replacement-mode text if it has no U+FFFD.
std::optional<std::string> strict_form(const std::string& text) {
  if (text.find(kR) != std::string::npos) return std::nullopt;
  return text;
}

TEST(Utf16Bytes, DecodesPairsAndReplacesWhatIsMalformed) {
  struct Case {
    std::string le_bytes;  // the big-endian form is derived by swapping each pair
    std::string text;      // a final odd byte is malformed
    std::string text_ignoring_odd_byte;
  } cases[] = {
      {b(""), "", ""},
      {b("A\0"), "A", "A"},
      {b("\x2D\x4E\x87\x65"), "中文", "中文"},
      {b("\x3D\xD8\x00\xDE"), "😀", "😀"},  // surrogate pair
      {b("\x3D\xD8"), kR, kR},  // pair cut after its lead
      {b("\x3D\xD8\x00"), kR, kR},  // cut inside the trail: one error
      {b("\x3D\xD8" "A\0"), kR + "A", kR + "A"},  // lead, then no trail
      {b("\x00\xDE" "A\0"), kR + "A", kR + "A"},  // lone trail
      {b("\x3D\xD8\x3D\xD8\x00\xDE"), kR + "😀", kR + "😀"},  // the second lead pairs
      {b("A\0B"), "A" + kR, "A"},  // odd final byte
      {b("\x2D\x4E\x3D\xD8\x00\xDE" "z"), "中😀" + kR, "中😀"},
  };
  for (const auto& c : cases) {
    std::string be = c.le_bytes;
    for (std::size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    const std::string label = testing::PrintToString(c.le_bytes);
    EXPECT_EQ(decode_utf16(c.le_bytes, ByteOrder::kLittleEndian, OnMalformed::kReplace), c.text) << label;
    EXPECT_EQ(decode_utf16(be, ByteOrder::kBigEndian, OnMalformed::kReplace), c.text) << label;
    EXPECT_EQ(decode_utf16(c.le_bytes, ByteOrder::kLittleEndian, OnMalformed::kReplace, OddFinalByte::kIgnored),
              c.text_ignoring_odd_byte)
        << label;
    EXPECT_EQ(decode_utf16(c.le_bytes, ByteOrder::kLittleEndian, OnMalformed::kFail), strict_form(c.text)) << label;
    EXPECT_EQ(decode_utf16(c.le_bytes, ByteOrder::kLittleEndian, OnMalformed::kFail, OddFinalByte::kIgnored),
              strict_form(c.text_ignoring_odd_byte))
        << label;
  }
}

// "a中😀b" cut at every byte: the characters before the cut, then one U+FFFD
// when the cut falls inside a character (with the odd byte ignored, only when
// it falls inside a surrogate pair after its first unit).
TEST(Utf16Bytes, CutAtEveryByte) {
  const std::string bytes = b("a\0\x2D\x4E\x3D\xD8\x00\xDE" "b\0");
  const std::vector<std::string> before_cut = {"", "", "a", "a", "a中", "a中", "a中", "a中", "a中😀", "a中😀"};
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::string prefix = bytes.substr(0, cut);
    const bool inside = cut % 2 != 0 || cut == 6;
    EXPECT_EQ(decode_utf16(prefix, ByteOrder::kLittleEndian, OnMalformed::kReplace),
              before_cut[cut] + (inside ? kR : ""))
        << "cut " << cut;
    const bool inside_pair = cut >= 6 && cut <= 7;
    EXPECT_EQ(decode_utf16(prefix, ByteOrder::kLittleEndian, OnMalformed::kReplace, OddFinalByte::kIgnored),
              before_cut[cut] + (inside_pair ? kR : ""))
        << "cut " << cut;
  }
}

TEST(BomSniffing, TheMarkChoosesTheEncodingElseTheFallback) {
  struct Case {
    std::string bytes;
    Encoding fallback;
    std::string text;  // in replacement mode; fail mode fails exactly when it holds U+FFFD
  } cases[] = {
      {b("\xEF\xBB\xBF" "abc"), Encoding::kGbk, "abc"},
      {b("\xEF\xBB\xBF"), Encoding::kGbk, ""},
      {b("\xEF\xBB\xBF\xB0\xA1"), Encoding::kGbk, kR + kR},  // UTF-8 after the mark, not GBK
      {b("\xEF\xBB"), Encoding::kGbk, "锘"},  // two bytes: no mark, a GBK pair
      {b("\xFF\xFE"), Encoding::kGbk, ""},
      {b("\xFF\xFE" "A\0"), Encoding::kGbk, "A"},
      {b("\xFF\xFE" "A\0B"), Encoding::kGbk, "A" + kR},
      {b("\xFE\xFF\0A"), Encoding::kGbk, "A"},
      {b("\xFE\xFF\x4E\x2D"), Encoding::kUtf8, "中"},
      {b("\xFF"), Encoding::kGbk, kR},  // one byte: too short for a mark
      {b("\xFE"), Encoding::kGbk, kR},
      {b("\xB0\xA1"), Encoding::kGbk, "啊"},
      {b("\xB0\xA1"), Encoding::kUtf8, kR + kR},
      {b("\xB0\xA1"), Encoding::kUtf16Le, "\uA1B0"},
      {b("\xB0\xA1"), Encoding::kUtf16Be, "\uB0A1"},
  };
  for (const auto& c : cases) {
    const std::string label = testing::PrintToString(c.bytes);
    EXPECT_EQ(decode_with_bom_sniffing(c.bytes, c.fallback, OnMalformed::kReplace), c.text) << label;
    EXPECT_EQ(decode_with_bom_sniffing(c.bytes, c.fallback, OnMalformed::kFail), strict_form(c.text)) << label;
  }
}

}  // namespace
}  // namespace qlws
