// The gb18030 ("gbk") decoder against the WHATWG indexes it is built from.
// The fixtures under tests/fixtures/gb18030/ are the two indexes in their plain
// "pointer<TAB>code point" form, written from the same pinned package as the
// decoder's table but read here without any of the decoder's code.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/paths.hpp"
#include "common/text/gb18030.hpp"
#include "common/text/utf8.hpp"

namespace qlws {
namespace {

using IndexRows = std::vector<std::pair<std::uint32_t, char32_t>>;

IndexRows load_index(const std::string& name) {
  std::ifstream in(path_from_utf8(std::string(QLWS_SOURCE_DIR) + "/tests/fixtures/gb18030/" + name));
  IndexRows rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    rows.emplace_back(std::stoul(line.substr(0, tab)), std::stoul(line.substr(tab + 1), nullptr, 16));
  }
  return rows;
}

std::string utf8_of(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

std::string two_byte_sequence(std::uint32_t pointer) {
  const std::uint32_t trail = pointer % 190;
  return {static_cast<char>(pointer / 190 + 0x81), static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41))};
}

std::string four_byte_sequence(std::uint32_t pointer) {
  return {static_cast<char>(pointer / 12600 + 0x81), static_cast<char>(pointer % 12600 / 1260 + 0x30),
          static_cast<char>(pointer % 1260 / 10 + 0x81), static_cast<char>(pointer % 10 + 0x30)};
}

// What fail mode gives: the replacement-mode text if it has no U+FFFD.
std::optional<std::string> strict_form(const std::string& text) {
  if (text.find("\uFFFD") != std::string::npos) return std::nullopt;
  return text;
}

std::string decode_lossy(std::string_view bytes) { return *decode_gb18030(bytes, OnMalformed::kReplace); }

TEST(Gb18030, EveryTwoBytePointerDecodesToItsIndexEntry) {
  const IndexRows rows = load_index("index-gb18030.txt");
  ASSERT_EQ(rows.size(), 126u * 190u) << "fixture missing or incomplete";
  int failures = 0;
  for (const auto& [pointer, cp] : rows) {
    const auto text = decode_gb18030(two_byte_sequence(pointer), OnMalformed::kFail);
    if (text != utf8_of(cp)) {
      ADD_FAILURE() << "pointer " << pointer << " expected U+" << std::hex << static_cast<std::uint32_t>(cp);
      if (++failures == 20) return;
    }
  }
}

TEST(Gb18030, FourByteRangesDecodeAtTheirStartsAndNeighbours) {
  const IndexRows rows = load_index("index-gb18030-ranges.txt");
  ASSERT_GT(rows.size(), 200u) << "fixture missing or incomplete";
  // The one pointer the standard takes out of its range.
  const auto expected = [](std::uint32_t pointer, std::uint32_t start, char32_t cp) -> char32_t {
    return pointer == 7457 ? 0xE7C7 : cp + (pointer - start);
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto [start, cp] = rows[i];
    const std::uint32_t end = i + 1 < rows.size() ? rows[i + 1].first : 1237576;  // one past the range
    for (std::uint32_t pointer : {start, start + 1, end - 1}) {
      if (pointer >= end || (pointer > 39419 && pointer < 189000)) continue;
      EXPECT_EQ(decode_gb18030(four_byte_sequence(pointer), OnMalformed::kFail),
                utf8_of(expected(pointer, start, cp)))
          << "pointer " << pointer;
    }
  }
}

// Independent of the fixtures: the two-byte codes and the four-byte codes of
// the BMP cover every non-ASCII BMP scalar value exactly once, except that this
// index edition decodes both A1A1 and A3A0 to U+3000 and so never yields U+E5E5.
TEST(Gb18030, BmpCodesCoverTheBmpOnce) {
  std::vector<int> seen(0x10000, 0);
  for (std::uint32_t pointer = 0; pointer < 126 * 190; ++pointer) {
    const std::string text = decode_lossy(two_byte_sequence(pointer));
    std::size_t pos = 0;
    char32_t cp = 0;
    ASSERT_TRUE(next_code_point(text, pos, cp) && pos == text.size() && cp < 0x10000) << pointer;
    ++seen[cp];
  }
  for (std::uint32_t pointer = 0; pointer <= 39419; ++pointer) {
    const std::string text = decode_lossy(four_byte_sequence(pointer));
    std::size_t pos = 0;
    char32_t cp = 0;
    ASSERT_TRUE(next_code_point(text, pos, cp) && pos == text.size() && cp < 0x10000) << pointer;
    ++seen[cp];
  }
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    int want = (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) ? 0 : 1;
    if (cp == 0x3000) want = 2;
    if (cp == 0xE5E5) want = 0;
    EXPECT_EQ(seen[cp], want) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
  }
}

TEST(Gb18030, BoundariesAndMalformedSequences) {
  const std::string r = "\uFFFD";
  struct Case {
    std::string bytes, text;  // text in replacement mode; fail mode fails exactly when it holds U+FFFD
  } cases[] = {
      {"", ""},
      {"abc\x7F", "abc\x7F"},
      {"\x80", "€"},
      {"\xB0\xA1", "啊"},
      {"\xD6\xD0\xCE\xC4", "中文"},
      {"\xA1\xA1\xA3\xA0", "\u3000\u3000"},
      {"\xA8\xBC", "\u1E3F"},
      {"\x81\x80", "亐"},                        // 0x80 is a trail byte
      {"\x81\x30\x81\x30", "\u0080"},            // four-byte pointer 0
      {"\x81\x35\xF4\x37", "\uE7C7"},            // pointer 7457, outside its range
      {"\x84\x31\xA4\x39", "\uFFFF"},            // last BMP pointer, 39419
      {"\x84\x31\xA5\x30", r},                   // 39420: no code point
      {"\x8F\x39\xFE\x39", r},                   // 188999: no code point
      {"\x90\x30\x81\x30", "\U00010000"},        // 189000
      {"\xE3\x32\x9A\x35", "\U0010FFFF"},        // 1237575
      {"\xE3\x32\x9A\x36", r},                   // 1237576: past the end
      {"\xFE\x39\xFE\x39", r},
      {"\xFF", r},
      {"\xFF" "a", r + "a"},
      {"\xB0\xFF", r},                           // a non-ASCII bad trail byte goes with the error
      {"\xB0\x0A", r + "\n"},                    // an ASCII bad trail byte is decoded after it
      {"\xB0\x7F", r + "\x7F"},
      {"\xB0\x3A", r + ":"},
      {"a\xB0", "a" + r},                        // truncated two-byte sequence
      {"\x81\x30", r},                           // truncated four-byte sequences: one error each
      {"\x81\x30\x81", r},
      {"\x81\x30\x41", r + "0A"},                // bad third byte: second and third decoded again
      {"\x81\x30\x81\x41", r + "0\u4E04"},       // bad fourth byte: 30, then 81 41 as a pair
      {"\x81\x30\xFF\x30", r + "0" + r + "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decode_gb18030(c.bytes, OnMalformed::kFail), strict_form(c.text)) << testing::PrintToString(c.bytes);
  }
}

// A text cut at every byte decodes to the characters before the cut and, when
// the cut falls inside a character, one U+FFFD.
TEST(Gb18030, CutAtEveryByte) {
  const std::vector<std::pair<std::string, std::string>> chars = {
      {"a", "a"}, {"\xB0\xA1", "啊"}, {"\x80", "€"}, {"\x90\x30\x81\x30", "\U00010000"}, {"\x81\x30\x81\x30", "\u0080"}, {"z", "z"}};
  std::string bytes, text;
  for (const auto& [b, t] : chars) {
    for (std::size_t cut = 1; cut < b.size(); ++cut) {
      EXPECT_EQ(decode_lossy(bytes + b.substr(0, cut)), text + "\uFFFD") << text << " cut " << cut;
      EXPECT_EQ(decode_gb18030(bytes + b.substr(0, cut), OnMalformed::kFail), std::nullopt);
    }
    bytes += b;
    text += t;
    EXPECT_EQ(decode_gb18030(bytes, OnMalformed::kFail), text);
  }
}

}  // namespace
}  // namespace qlws
