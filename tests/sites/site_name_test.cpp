/*
 * Runs tables of typed names through validate_site_name() and checks either the refusal text or
 * the trimmed name it returns. Where a name breaks several rules, the expected text also fixes
 * which check comes first.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/sites/site_name.hpp"

namespace qlws {
namespace {

// Builds names of an exact number of characters, whatever their size in bytes.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

constexpr const char* kForbiddenMessage = "站点名不能包含 \\ / : * ? \" < > |";

TEST(ValidateSiteName, RefusalsAndTheirMessages) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "站点名不能为空"},
      {"  ", "站点名不能为空"},
      {"\t\u3000 ", "站点名不能为空"},
      {repeat("中", 65), "站点名不超过 64 字符"},
      {repeat("a", 65), "站点名不超过 64 字符"},
      // The length is checked before the characters.
      {repeat("?", 65), "站点名不超过 64 字符"},
      {".", "站点名不合法"},
      {"..", "站点名不合法"},
      {" .. ", "站点名不合法"},
      {"what?", kForbiddenMessage},
  };
  for (const auto& c : cases) {
    const auto result = validate_site_name(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

// The character stands between two letters, so neither trimming nor the rule for dots can decide
// the result.
TEST(ValidateSiteName, EachForbiddenCharacterIsRefused) {
  for (char c : std::string_view("\\/:*?\"<>|")) {
    std::string name = "a";
    name += c;
    name += 'b';
    const auto result = validate_site_name(name);
    ASSERT_FALSE(result) << c;
    EXPECT_EQ(result.error(), kForbiddenMessage) << c;
  }
}

// The limit counts characters after trimming: 64 times 中 is 192 bytes and passes, also with a
// blank on either side, 66 characters as typed. Three dots are an ordinary name.
TEST(ValidateSiteName, AcceptedNamesAreTrimmed) {
  struct Case {
    std::string text;
    std::string name;
  } cases[] = {
      {repeat("中", 64), repeat("中", 64)},
      {repeat(" ", 1).append(repeat("中", 64)).append("\u3000"), repeat("中", 64)},
      {"  blog  ", "blog"},
      {"\u00a0我的 站点\t", "我的 站点"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"a.b-c_d (1)", "a.b-c_d (1)"},
  };
  for (const auto& c : cases) {
    const auto result = validate_site_name(c.text);
    ASSERT_TRUE(result) << c.text << ": " << result.error();
    EXPECT_EQ(*result, c.name);
  }
}

}  // namespace
}  // namespace qlws
