/*
 * Covers listing a directory, telling links from plain entries, and deleting a whole tree. Each
 * test builds its own files in a TempDir, calls the platform function and checks the result or the
 * state left on disk. Results are tested for success before they are read, and a failed listing
 * must carry the system's error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "common/time/utc8.hpp"
#include "platform/directory.hpp"
#include "platform/remove_tree.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// Looks entries up by name, so the tests don't depend on listing order. The pointer refers into
// the vector and is valid only while that lives; null means no such name.
const DirectoryEntry* find_entry(const std::vector<DirectoryEntry>& entries, std::string_view name) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
  return it == entries.end() ? nullptr : &*it;
}

TEST(ListDirectory, GivesNameKindSizeAndTimeOfEachEntry) {
  TempDir dir;
  write_file(dir / "a.txt", "12345");
  // 70000 is more than a 16-bit size could hold.
  write_file(dir / "南区.txt", std::string(70000, 'x'));
  std::filesystem::create_directory(dir / "sub");
  write_file(dir / "sub/inner.txt", "not listed at this level");
  // 16:30 UTC on 31 January 2024 is 1706659200 + 59400 = 1706718600 Unix seconds, the value
  // expected below.
  const std::chrono::sys_seconds written = std::chrono::sys_days{std::chrono::January / 31 / 2024} + std::chrono::hours(16) +
                       std::chrono::minutes(30);
  // The file clock may have another epoch than the system clock, so the time is converted first.
  std::filesystem::last_write_time(dir / "a.txt", std::chrono::file_clock::from_sys(written));

  const auto entries = list_directory(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  // Two files and sub: neither inner.txt nor the "." and ".." entries are counted.
  ASSERT_EQ(entries->size(), 3u);

  const auto* a = find_entry(*entries, "a.txt");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->is_directory);
  EXPECT_FALSE(a->is_link);
  EXPECT_EQ(a->size, 5u);
  EXPECT_EQ(a->modified, ticks_from_unix_seconds(1706718600));

  const auto* chinese = find_entry(*entries, "南区.txt");
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(chinese->size, 70000u);

  const auto* sub = find_entry(*entries, "sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->is_directory);
  EXPECT_FALSE(sub->is_link);
}

TEST(ListDirectory, EmptyDirectoryHasNoEntries) {
  TempDir dir;
  const auto entries = list_directory(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_TRUE(entries->empty());
}

TEST(ListDirectory, MissingDirectoryOrFileFailsWithTheSystemText) {
  TempDir dir;
  write_file(dir / "plain.txt", "x");
  // A path that exists but is a plain file must fail as a missing one does, not give an empty
  // list.
  for (const char* name : {"missing", "plain.txt"}) {
    const auto entries = list_directory(dir / name);
    ASSERT_FALSE(entries) << name;
    EXPECT_NE(entries.error().find(" (os error "), std::string::npos) << entries.error();
  }
}

TEST(IsLinkOrJunction, PlainEntriesAndMissingPathsAreNotLinks) {
  TempDir dir;
  write_file(dir / "a.txt", "x");
  std::filesystem::create_directory(dir / "sub");
  EXPECT_FALSE(is_link_or_junction(dir / "a.txt"));
  EXPECT_FALSE(is_link_or_junction(dir / "sub"));
  EXPECT_FALSE(is_link_or_junction(dir / "missing"));
}

TEST(RemoveTree, RemovesNestedTreesWithReadOnlyFiles) {
  TempDir dir;
  write_file(dir / "tree/a.txt", "a");
  write_file(dir / "tree/sub/deeper/b.txt", "b");
  write_file(dir / "tree/sub/locked.txt", "c");
  // Without the write permission Windows refuses a plain delete, so the removal has to deal with
  // such a file itself.
  std::filesystem::permissions(dir / "tree/sub/locked.txt", std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::group_read);
  write_file(dir / "kept.txt", "beside the tree");

  const Status removed = remove_tree(dir / "tree");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
  EXPECT_TRUE(std::filesystem::exists(dir / "kept.txt"));
}

// An absent path counts as success, so callers need not check for it first.
TEST(RemoveTree, MissingPathIsNothingToDo) {
  TempDir dir;
  EXPECT_TRUE(remove_tree(dir / "missing"));
}

}  // namespace
}  // namespace qlws
