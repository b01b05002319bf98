// The day files' appending: a file is made when missing and never cut, and
// a viewer that holds it open (Windows: a handle without exclusive sharing)
// neither stops a write nor misses it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/append_file.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(AppendToFile, MakesTheFileThenAddsAtItsEnd) {
  TempDir dir;
  const auto path = dir / "访问日志-2027-01-03.log";
  Appended first = append_to_file(path, "one\n");
  ASSERT_TRUE(first.status) << first.status.error();
  EXPECT_EQ(first.bytes, 4u);
  Appended second = append_to_file(path, "two\n");
  ASSERT_TRUE(second.status) << second.status.error();
  EXPECT_EQ(read_file(path), "one\ntwo\n");
}

TEST(AppendToFile, AReaderThatHoldsTheFileOpenSeesWhatIsAdded) {
  TempDir dir;
  const auto path = dir / "day.log";
  write_file(path, "before\n");
  std::ifstream viewer(path, std::ios::binary);
  ASSERT_TRUE(viewer.is_open());
  std::string seen((std::istreambuf_iterator<char>(viewer)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "before\n");

  Appended added = append_to_file(path, "after\n");
  ASSERT_TRUE(added.status) << added.status.error();
  // Read again from the start through the same handle (a stream at its end
  // may keep that end on Windows).
  viewer.clear();
  viewer.seekg(0);
  seen.assign((std::istreambuf_iterator<char>(viewer)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "before\nafter\n");
}

TEST(AppendToFile, AMissingFolderFailsWithTheSystemText) {
  TempDir dir;
  Appended result = append_to_file(dir / "no such folder/day.log", "line\n");
  ASSERT_FALSE(result.status);
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_NE(result.status.error().find("os error"), std::string::npos) << result.status.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));
}

}  // namespace
}  // namespace qlws
