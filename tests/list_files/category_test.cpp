/*
 * Checks how category_of picks a category for a list file through a chain of fallbacks. A
 * directory override that is not blank wins untouched; then come the key lines, a quoted name
 * attribute, a short first line, the file's stem and at last 未分类. Content with the server-list
 * magic goes straight to the stem, even if a key line follows. Each row writes real bytes to a
 * file, so decoding is tested along with the choice.
 */
#include <gtest/gtest.h>

#include "list_files/catalogue.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

TEST(CategoryOf, FollowsEachStepInTurn) {
  // The rows sit at the edges of each step. A first line of 32 bytes is taken and one of 33 is
  // not, counted in UTF-8 bytes: the seven characters of 一区服务器列表 make 21. Undecodable GBK bytes
  // each become U+FFFD, so Chinese keys in such a file do not match, while ASCII keys do.
  struct Case {
    const char* note;
    std::string file_name;
    // A std::string, because the UTF-16 rows hold zero bytes and must state their length. The 23
    // bytes are 2 for the byte-order mark, 20 for ten code units and 1 left over at the end.
    std::string bytes;
    // Empty means that no override is passed, which is a different input from a blank one, though
    // both lead on to the content.
    std::optional<std::string> dir_override;
    std::string category;
  } cases[] = {
      {"override, untrimmed", "a.txt", "Name=ignored", " 南区 ", " 南区 "},
      {"blank override is no override", "a.txt", "Name=一区", " \u3000", "一区"},
      {"key with quotes removed", "a.txt", "\n  Name=\"一区\"  \r\n", std::nullopt, "一区"},
      {"Chinese key", "a.txt", "分类名称=华东", std::nullopt, "华东"},
      {"second Chinese key", "a.txt", "类别名称= 华西 ", std::nullopt, "华西"},
      {"Category key", "a.txt", "Category=\"\"北区\"\"", std::nullopt, "北区"},
      {"keys are case-sensitive", "a.txt", "name=x1\nNAME=x2", std::nullopt, "name=x1"},
      {"empty key value: later lines searched", "a.txt", "Name=\n\"\"\nCategory=东区", std::nullopt, "东区"},
      {"quoted name attribute", "a.txt", "<servers>\nserver name=\"二区\" port=1 x\n", std::nullopt, "二区"},
      {"attribute inside a longer word", "a.txt", "<list filename=\" 文件区 \">", std::nullopt, "文件区"},
      {"capital Name attribute", "a.txt", "<list Name=\"大写区\">", std::nullopt, "大写区"},
      {"attribute without closing quote", "first.txt", "x name=\"open", std::nullopt, "x name=\"open"},
      {"server-list magic goes to the stem", "magic.txt", "SH_SERVERLIST_V1:\nName=一区", std::nullopt, "magic"},
      {"first line of 21 bytes", "a.txt", "\n一区服务器列表\nsecond", std::nullopt, "一区服务器列表"},
      {"first line of exactly 32 bytes", "a.txt", std::string(32, 'x'), std::nullopt, std::string(32, 'x')},
      {"first line over 32 bytes", "long.txt", std::string(33, 'x'), std::nullopt, "long"},
      {"first line with ://", "url.txt", "http://a\nshort", std::nullopt, "url"},
      {"first line starting with <", "tag.txt", "<html>\nshort", std::nullopt, "tag"},
      {"empty file", "empty.txt", "", std::nullopt, "empty"},
      {"white space only", "blank.txt", " \r\n\t\u3000\u00A0", std::nullopt, "blank"},
      {"a dot name is its own stem", ".txt", "", std::nullopt, ".txt"},
      {"only the last extension goes", "a.b.txt", "", std::nullopt, "a.b"},
      {"stem kept untrimmed", " x .txt", "", std::nullopt, " x "},
      {"blank stem", " .txt", "", std::nullopt, "未分类"},
      {"UTF-8 byte-order mark", "a.txt", "\xEF\xBB\xBF" "Category=八区", std::nullopt, "八区"},
      {"UTF-16LE with byte-order mark and a final odd byte",
       "a.txt", std::string("\xFF\xFE" "N\0a\0m\0e\0=\0\x41\x53\x6D\x51\x3A\x53\r\0\n\0!", 23), std::nullopt,
       "十六区"},
      {"UTF-16LE unpaired surrogate replaced",
       "a.txt", std::string("\xFF\xFE" "x\0\x00\xD8y\0", 8), std::nullopt, "x\uFFFDy"},
      {"GBK: only ASCII keys survive",
       "a.txt", "\xB7\xD6\xC0\xE0\xC3\xFB\xB3\xC6=\xBB\xAA\xC4\xCF\r\nName=South", std::nullopt, "South"},
      {"GBK first line is replaced, not reinterpreted", "a.txt", "\xC4\xCF\xC7\xF8", std::nullopt,
       "\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir / c.file_name;
    write_file(path, c.bytes);
    // The view points into the row's own string, which outlives the call. The explicit type gives
    // both branches of the conditional a common type.
    const std::optional<std::string_view> dir_override =
        c.dir_override ? std::optional<std::string_view>(*c.dir_override) : std::nullopt;
    EXPECT_EQ(category_of(path, dir_override), c.category) << c.note;
    // Many rows reuse a.txt, so the file is removed to let the next row start from an empty
    // directory.
    std::filesystem::remove(path);
  }
}

// Read failures are not reported: a missing file and a directory both yield the name without its
// last extension.
TEST(CategoryOf, UnreadableFileFallsBackToTheStem) {
  TempDir dir;
  EXPECT_EQ(category_of(dir / "gone.txt", std::nullopt), "gone");
  std::filesystem::create_directory(dir / "folder.d");  // cannot be read as a file
  EXPECT_EQ(category_of(dir / "folder.d", std::nullopt), "folder");
}

}  // namespace
}  // namespace qlws
