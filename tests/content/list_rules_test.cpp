// The list text rules and the cloud's view of file names.
#include <gtest/gtest.h>

#include <string>

#include "cloud/content/list_names.hpp"
#include "cloud/content/list_text_rules.hpp"

namespace qlws {
namespace {

// Runs three table-driven tests, one per function: validate_list_text, cloud_name and is_txt_name
// are called on rows of inputs, and their results are compared with the expected refusal, name or
// flag. The tests share no state and may run in any order. The helper repeats a piece byte for
// byte, so its count equals characters only when the piece is a single character: 100 times 中 is
// 300 bytes of UTF-8.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ValidateListText, RefusesInTheOrderOfItsRules) {
  const std::string link = "列表内容不允许包含外链";
  struct Case {
    std::string text, refusal;  // empty refusal: accepted
  } cases[] = {
      {"", "列表内容不能为空"},
      {std::string(10240, 'x'), ""},
      {std::string(10241, 'x'), "列表内容不能超过 10KB"},
      {std::string(10241, '\0'), "列表内容不能超过 10KB"},  // size before content
      {std::string("a\0b", 3), "列表内容不能包含非法二进制字符"},
      {std::string("http://x\0", 9), "列表内容不能包含非法二进制字符"},
      {"server 1.2.3.4:7000", ""},
      {"see WWW.example", link},
      {"wwwexample", ""},
      {"HTTP://x", link},
      {"http :", link},
      {"Data:", link},
      {"metadata:", link},
      {"xhttp :", link},
      {"mailto:a", link},
      {"JavaScript:", link},
      {"ftp\t\r\n\f :", link},
      {"use https now", ""},
      {"https then http:", link},  // a later occurrence counts
      {"http\v:", ""},             // vertical tab is not skipped
      {"http\u3000:", ""},         // nor is other white space
      {"https：", ""},             // a full-width colon is not ":"
      {"data", ""},
      {"一区 ftp 服务器", ""},
  };
  for (const auto& c : cases) {
    const Status result = validate_list_text(c.text);
    // The label is cut to 40 bytes because some rows hold over 10,000, and PrintToString makes
    // zero bytes visible in a failure message.
    const std::string label = testing::PrintToString(c.text.substr(0, 40));
    if (c.refusal.empty()) {
      EXPECT_TRUE(result.has_value()) << label << " refused: " << result.error();
    } else {
      // ASSERT leaves the test when a bad text was accepted, so error() is not read from a
      // successful result.
      ASSERT_FALSE(result.has_value()) << label;
      EXPECT_EQ(result.error(), c.refusal) << label;
    }
  }
}

// A backslash separates components on Windows only; on Linux it belongs to
// the file's name.
TEST(CloudName, SeparatorsOfThePlatformAndOneHundredCharacters) {
#ifdef _WIN32
  const std::string backslashed = "sub/abc.txt";
#else
  const std::string backslashed = "sub\\abc.txt";
#endif
  // The cut counts code points, not bytes or UTF-16 units: 😀 takes four bytes, yet 100 of them
  // pass whole. It gives the extension no special place, so 146 characters plus .txt, 150 in all,
  // lose the .txt.
  struct Case {
    std::string name, cloud;
  } cases[] = {
      {"servers.txt", "servers.txt"},
      {"sub\\abc.txt", backslashed},
      {"南区/b.txt", "南区/b.txt"},
      {repeat("x", 150), repeat("x", 100)},
      {repeat("中", 146) + ".txt", repeat("中", 100)},
      {repeat("😀", 100), repeat("😀", 100)},
      {repeat("😀", 101), repeat("😀", 100)},
  };
  for (const auto& c : cases) EXPECT_EQ(cloud_name(c.name), c.cloud) << c.name;
}

TEST(IsTxtName, WantsTheExtensionTxtInAnyAsciiCase) {
  // The last component decides, with either separator on both platforms, and it needs something
  // before the dot: dir.txt/b and .txt are both turned down.
  struct Case {
    std::string name;
    bool txt;
  } cases[] = {
      {"a.txt", true},      {"a.TXT", true},      {"a.Txt", true},       {"南区/b.txt", true},
      {"sub\\b.tXt", true}, {"a.b.txt", true},    {"a.txt.bak", false},  {"a", false},
      {"a.text", false},    {"a.tx", false},      {"a.", false},         {".txt", false},
      {"a. txt", false},    {"dir.txt/b", false}, {"dir.txt\\b", false}, {"a.ｔxt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_txt_name(c.name), c.txt) << c.name;
}

}  // namespace
}  // namespace qlws
