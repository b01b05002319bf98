#include <gtest/gtest.h>

#include "common/paths.hpp"
#include "list_files/list_names.hpp"
#include "list_files/servable_name.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

TEST(RelNameRule, AcceptsOneOrTwoPlainComponentsOnly) {
  struct Case {
    const char* rel_name;
    std::vector<std::string> components;  // empty: refused
  } cases[] = {
      {"a.txt", {"a.txt"}},
      {"南区/一区.txt", {"南区", "一区.txt"}},
      {"sub\\a.txt", {"sub", "a.txt"}},
      {"a/./b", {"a", "b"}},
      {"a//b/", {"a", "b"}},
      {"a/.", {"a"}},
      {".hidden", {".hidden"}},
      {"a..b", {"a..b"}},
      {"", {}},
      {"/", {}},
      {".", {}},
      {"./a", {}},
      {"..", {}},
      {"../x.txt", {}},
      {"a/../b", {}},
      {"a/..", {}},
      {"..\\..\\config.json", {}},
      {"/etc/passwd", {}},
      {"\\windows\\win.ini", {}},
      {"C:", {}},
      {"C:x.txt", {}},
      {"c:\\windows\\win.ini", {}},
      {"\\\\?\\C:\\x.txt", {}},
      {"\\\\.\\PhysicalDrive0", {}},
      {"\\\\server\\share\\x.txt", {}},
      {"//server/share", {}},
      {"a/b/c", {}},
      // Parts Windows would alter or open as something else.
      {".. /x.txt", {}},
      {"sub./a.txt", {}},
      {"a.txt ", {}},
      {"servers.txt::$DATA", {}},
      {"nul/a.txt", {}},
      {"sub/CON.txt", {}},
  };
  for (const auto& c : cases) {
    const auto components = rel_name_components(c.rel_name);
    if (c.components.empty()) {
      EXPECT_FALSE(components) << c.rel_name;
    } else {
      ASSERT_TRUE(components) << c.rel_name;
      EXPECT_EQ(*components, c.components) << c.rel_name;
    }
  }
}

TEST(RelNameRule, ResolvedPathStaysInTheListDirectory) {
  const auto list_dir = path_from_utf8("list");
  const auto nested = resolve_list_path(list_dir, "南区\\一区.txt");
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

TEST(ServableFileName, RefusesWhatWindowsWouldAlterOrTreatAsADevice) {
  struct Case {
    const char* name;
    bool servable;
  } cases[] = {
      {"servers.txt", true},
      {"一区 列表.txt", true},
      {".hidden", true},
      {"a..b", true},
      {"CONSOLE.txt", true},
      {"COM10", true},
      {"LPT", true},
      {"nullable", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a.txt.", false},
      {"a.txt ", false},
      {"a:b.txt", false},
      {"a\tb", false},
      {"a\x7F" "b", false},
      {"a<b", false},
      {"a>b", false},
      {"a\"b", false},
      {"a|b", false},
      {"a?b", false},
      {"a*b", false},
      {"a/b", false},
      {"a\\b", false},
      {"CON", false},
      {"con", false},
      {"nul.txt", false},
      {"NUL .txt", false},
      {"Aux.tar.gz", false},
      {"prn", false},
      {"COM1", false},
      {"com9.log", false},
      {"LPT0", false},
      {"lpt\u00B9.txt", false},
      {"CONIN$", false},
      {"conout$.txt", false},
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
