#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "list_files/servable_name.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// The name of an existing file leads to that file and no other. Windows
// reads "\\" as a separator and alters some names, which are refused there;
// on Linux only "/" separates and every other character is the name's own.
TEST(RelNameRule, AcceptsOneOrTwoComponentsThatNameTheFileItself) {
  using Components = std::vector<std::string>;  // empty: refused
  struct Case {
    const char* rel_name;
    Components windows, linux;
  } cases[] = {
      {"a.txt", {"a.txt"}, {"a.txt"}},
      {"南区/一区.txt", {"南区", "一区.txt"}, {"南区", "一区.txt"}},
      {"a/./b", {"a", "b"}, {"a", "b"}},
      {"a//b/", {"a", "b"}, {"a", "b"}},
      {"a/.", {"a"}, {"a"}},
      {".hidden", {".hidden"}, {".hidden"}},
      {"a..b", {"a..b"}, {"a..b"}},
      {"", {}, {}},
      {"/", {}, {}},
      {".", {}, {}},
      {"./a", {}, {}},
      {"..", {}, {}},
      {"../x.txt", {}, {}},
      {"a/../b", {}, {}},
      {"a/..", {}, {}},
      {"/etc/passwd", {}, {}},
      {"//server/share", {}, {}},
      {"a/b/c", {}, {}},
      // A backslash: a separator on Windows, a character of the name on Linux.
      {"sub\\a.txt", {"sub", "a.txt"}, {"sub\\a.txt"}},
      {"..\\..\\config.json", {}, {"..\\..\\config.json"}},
      {"\\windows\\win.ini", {}, {"\\windows\\win.ini"}},
      {"\\\\?\\C:\\x.txt", {}, {"\\\\?\\C:\\x.txt"}},
      {"\\\\server\\share\\x.txt", {}, {"\\\\server\\share\\x.txt"}},
      // Drives, and parts Windows would alter or open as something else.
      {"C:x.txt", {}, {"C:x.txt"}},
      {"a:b.txt", {}, {"a:b.txt"}},
      {".. /x.txt", {}, {".. ", "x.txt"}},
      {"sub./a.txt", {}, {"sub.", "a.txt"}},
      {"a.txt ", {}, {"a.txt "}},
      {"servers.txt::$DATA", {}, {"servers.txt::$DATA"}},
      {"aux.txt", {}, {"aux.txt"}},
      {"sub/CON.txt", {}, {"sub", "CON.txt"}},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    const Components& expected = c.windows;
#else
    const Components& expected = c.linux;
#endif
    const auto components = rel_name_components(c.rel_name);
    if (expected.empty()) {
      EXPECT_FALSE(components) << c.rel_name;
    } else {
      ASSERT_TRUE(components) << c.rel_name;
      EXPECT_EQ(*components, expected) << c.rel_name;
    }
  }
}

// Names the program creates must be servable on every platform; an existing
// file of another name is still reached for a delete or a rename.
TEST(RelNameRule, NewNamesMustBeServable) {
  const auto list_dir = path_from_utf8("list");
  for (const char* name : {"a.txt", "南区/一区.txt", "sub/a (1).txt"}) {
    EXPECT_TRUE(is_servable_rel_name(name)) << name;
    EXPECT_TRUE(resolve_new_list_path(list_dir, name)) << name;
  }
  for (const char* name : {"aux.txt", "a:b.txt", "a.txt.", "sub/nul", "../a.txt"}) {
    EXPECT_FALSE(is_servable_rel_name(name)) << name;
    const auto refused = resolve_new_list_path(list_dir, name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), "非法文件名");
  }
}

TEST(RelNameRule, VisitKeyIsTheNameUnlessItHoldsABackslash) {
  EXPECT_EQ(list_visit_key("南区/一区.txt"), VisitKey("南区/一区.txt"));
  EXPECT_EQ(list_visit_key("sub\\a.txt"), std::nullopt);
}

TEST(RelNameRule, ResolvedPathStaysInTheListDirectory) {
  const auto list_dir = path_from_utf8("list");
  const auto nested = resolve_list_path(list_dir, "南区/一区.txt");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(*nested, list_dir / path_from_utf8("南区") / path_from_utf8("一区.txt"));
  const auto refused = resolve_list_path(list_dir, "../x.txt");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "非法文件名");
}

TEST(NewNameRule, TrimsAndRefusesSeparatorsDotsAndBlanks) {
  struct Case {
    const char* typed;
    bool valid;
  } cases[] = {
      {"b.txt", true},        {"  b.txt \u3000", true}, {"readme", true},   {"南区列表.json", true},
      {"", false},            {" \t ", false},          {".", false},       {"..", false},
      {" .. ", false},        {"a/b.txt", false},       {"a\\b.txt", false}, {"/", false},
      {"b.txt.", false},      {"nul.txt", false},       {"a:b", false},     {"a\x01" "b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_new_name(c.typed), c.valid) << c.typed;
}

// The name rule's own table is in tests/common/name_rule_test.cpp; these rows
// show what a list-file name adds to it ("." and "..") and that both kinds
// of refusal count.
TEST(ServableFileName, IsTheNameRuleForASingleName) {
  struct Case {
    const char* name;
    bool servable;
  } cases[] = {
      {"servers.txt", true}, {"CONSOLE.txt", true}, {"", false},        {".", false},
      {"..", false},         {"a.txt.", false},     {"nul.txt", false}, {"a<b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_servable_file_name(c.name), c.servable) << c.name;
}

TEST(UniquePath, TakesTheSmallestFreeNumber) {
  TempDir dir;
  write_file(dir / "a.txt", "");
  write_file(dir / "a (1).txt", "");
  write_file(dir / "a (3).txt", "");
  write_file(dir / "readme", "");
  write_file(dir / "x.tar.gz", "");
  std::filesystem::create_directory(dir / "folder.d");
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"new.txt", "new.txt"},          {"a.txt", "a (2).txt"},        {"readme", "readme (1)"},
      {"x.tar.gz", "x.tar (1).gz"},    {"folder.d", "folder (1).d"},  {"南区.txt", "南区.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unique_path(dir.path(), path_from_utf8(c.name)), dir / c.expected) << c.name;
  }
}

}  // namespace
}  // namespace qlws
