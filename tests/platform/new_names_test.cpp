// Creating a name in one step with the check that it is free: a rename and a
// new file never replace or truncate what another writer put there.
#include <gtest/gtest.h>

#include "platform/new_file.hpp"
#include "platform/rename_file.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A taken target is an outcome, not an error: the call succeeds with TargetExists and both files
// keep their contents. Only a failure reported by the system, such as a missing source, gives an
// error.
TEST(RenameWithoutReplacing, LeavesAnExistingTargetAlone) {
  TempDir dir;
  write_file(dir / "from.txt", "from");
  write_file(dir / "taken.txt", "taken");
  const auto refused = rename_without_replacing(dir / "from.txt", dir / "taken.txt");
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, RenameOutcome::TargetExists);
  EXPECT_EQ(read_file(dir / "from.txt"), "from");
  EXPECT_EQ(read_file(dir / "taken.txt"), "taken");

  const auto renamed = rename_without_replacing(dir / "from.txt", dir / "free.txt");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(*renamed, RenameOutcome::Renamed);
  EXPECT_EQ(read_file(dir / "free.txt"), "from");
  EXPECT_FALSE(std::filesystem::exists(dir / "from.txt"));

  // The rename above moved from.txt away, so the source no longer exists.
  const auto missing = rename_without_replacing(dir / "from.txt", dir / "other.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("(os error "), std::string::npos) << missing.error();
}

// As with the rename, an existing file is reported as a value, AlreadyExists, and its old content
// must survive.
TEST(WriteNewFile, NeverTruncatesAnExistingFile) {
  TempDir dir;
  write_file(dir / "taken.txt", "taken");
  const auto refused = write_new_file(dir / "taken.txt", "new");
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, NewFile::AlreadyExists);
  EXPECT_EQ(read_file(dir / "taken.txt"), "taken");

  const auto written = write_new_file(dir / "new.txt", "new");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, NewFile::Written);
  EXPECT_EQ(read_file(dir / "new.txt"), "new");

  // The parent directory is missing; it is not created on the way, and the system's error text
  // comes back.
  const auto no_dir = write_new_file(dir / "absent/new.txt", "x");
  ASSERT_FALSE(no_dir);
  EXPECT_NE(no_dir.error().find("(os error "), std::string::npos) << no_dir.error();
}

}  // namespace
}  // namespace qlws
