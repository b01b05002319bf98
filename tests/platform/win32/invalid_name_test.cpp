/*
 * Checks two Windows cases: a name with an unpaired surrogate is listed with U+FFFD yet can still
 * be deleted, and a file held open makes the tree delete fail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/directory.hpp"
#include "platform/remove_tree.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

TEST(ListDirectory, UnpairedSurrogateInANameBecomesAReplacementCharacter) {
  test::TempDir dir;
  // 0xD800 is a high surrogate with no low one after it, so it has no valid UTF-8 form.
  const std::wstring name{L'b', wchar_t(0xD800), L'.', L't', L'x', L't'};
  { std::ofstream(dir.path() / name) << "x"; }
  if (!std::filesystem::exists(dir.path() / name)) GTEST_SKIP() << "this file system refuses the name";
  const auto entries = list_directory(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "b\uFFFD.txt");
  EXPECT_EQ(entries->front().native_name, std::filesystem::path(name));
  // The recursive delete works on the listed UTF-16 names, so it can remove it.
  const Status removed = remove_tree(dir.path());
  EXPECT_TRUE(removed) << removed.error();
}

TEST(RemoveTree, FileHeldOpenFailsWithTheSystemText) {
  test::TempDir dir;
  test::write_file(dir / "tree/busy.txt", "x");
  // Must stay open until remove_tree has returned; closing it earlier would let the delete
  // succeed.
  std::ofstream busy(dir / "tree/busy.txt", std::ios::app);  // opened without delete sharing
  const Status removed = remove_tree(dir / "tree");
  ASSERT_FALSE(removed);
  EXPECT_NE(removed.error().find(" (os error "), std::string::npos) << removed.error();
}

}  // namespace
}  // namespace qlws
