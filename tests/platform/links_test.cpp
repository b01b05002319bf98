// Symbolic links and junctions that point outside a tree: the listing marks
// them, and the recursive delete removes them without touching their targets.
#include <gtest/gtest.h>

#include "platform/directory.hpp"
#include "platform/remove_tree.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::LinkKind;
using test::read_file;
using test::TempDir;
using test::write_file;

// Runs each test once per link kind. The link goes inside tree while its target lies beside it, so
// deleting tree shows whether the delete followed the link.
class Links : public ::testing::TestWithParam<LinkKind> {
 protected:
  void SetUp() override {
    write_file(dir_ / "outside/keep.txt", "keep");
    write_file(dir_ / "outside.txt", "target file");
    write_file(dir_ / "tree/inside.txt", "inside");
    std::filesystem::create_directory(dir_ / "tree/sub");
  }

  // Runs before dir_ is destroyed, and also after a skipped test. Both names are tried each time,
  // though a test may have made one link, none, or already removed them.
  void TearDown() override {
    for (const char* link : {"tree/link", "tree/sub/link"}) test::remove_host_link(dir_ / link);
  }

  // The link kind decides whether the target is the directory or the file outside the tree.
  std::filesystem::path target() const {
    return test::links_to_directory(GetParam()) ? dir_ / "outside" : dir_ / "outside.txt";
  }

  // Makes the link at `relative`, or skips the test with the system's reason.
  bool make(std::string_view relative) {
    const std::string why = test::make_link(GetParam(), target(), dir_ / relative);
    if (!why.empty()) {
      // Only stored here, because GTEST_SKIP returns from the function it stands in and must be
      // used in the test body.
      skip_reason_ = test::link_kind_name(GetParam()) + " cannot be made here: " + why;
      return false;
    }
    return true;
  }

  void expect_targets_intact() const {
    EXPECT_EQ(read_file(dir_ / "outside/keep.txt"), "keep");
    EXPECT_EQ(read_file(dir_ / "outside.txt"), "target file");
  }

  TempDir dir_;
  std::string skip_reason_;
};

TEST_P(Links, ListingAndTestMarkTheLink) {
  if (!make("tree/link")) GTEST_SKIP() << skip_reason_;
  const auto entries = list_directory(dir_ / "tree");
  ASSERT_TRUE(entries) << entries.error();
  bool seen = false;
  for (const auto& entry : *entries) {
    // Holds both ways: the link must be marked, and inside.txt and sub must not be.
    EXPECT_EQ(entry.is_link, entry.name == "link") << entry.name;
    if (entry.name == "link") {
      seen = true;
      // A link reports the kind of its target as well as being a link.
      EXPECT_EQ(entry.is_directory, test::links_to_directory(GetParam()));
    }
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(is_link_or_junction(dir_ / "tree/link"));
  EXPECT_FALSE(is_link_or_junction(dir_ / "tree/inside.txt"));
}

TEST_P(Links, RemoveTreeRemovesLinksButNotTheirTargets) {
  // One link at the top and one a level down, so the recursion meets a link too.
  if (!make("tree/link") || !make("tree/sub/link")) GTEST_SKIP() << skip_reason_;
  const Status removed = remove_tree(dir_ / "tree");
  // Checked before the Wine skip below, so the targets must survive even when the removal fails.
  expect_targets_intact();
  if (GetParam() == LinkKind::WineHostDirectoryLink && !removed) {
    GTEST_SKIP() << "Wine applies RemoveDirectoryW to the host link's target, so the link cannot be removed: "
                 << removed.error();
  }
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tree"));
}

// Here the link is the root of the delete, not an entry found during it.
TEST_P(Links, RemoveTreeOfTheLinkItselfRemovesOnlyTheLink) {
  if (!make("tree/link")) GTEST_SKIP() << skip_reason_;
  const Status removed = remove_tree(dir_ / "tree/link");
  expect_targets_intact();
  if (GetParam() == LinkKind::WineHostDirectoryLink && !removed) {
    GTEST_SKIP() << "Wine applies RemoveDirectoryW to the host link's target, so the link cannot be removed: "
                 << removed.error();
  }
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_FALSE(is_link_or_junction(dir_ / "tree/link"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "tree/inside.txt"));
}

// The kind's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, Links, ::testing::ValuesIn(test::link_kinds()),
                         [](const auto& info) { return test::link_kind_name(info.param); });

}  // namespace
}  // namespace qlws
