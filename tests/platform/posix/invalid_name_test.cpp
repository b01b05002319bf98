/*
 * A file name with the byte 0xFF, which never occurs in UTF-8, is listed with U+FFFD in its name,
 * while native_name keeps the original bytes.
 */
#include <gtest/gtest.h>

#include "platform/directory.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

TEST(ListDirectory, NameBytesThatAreNotUtf8BecomeReplacementCharacters) {
  test::TempDir dir;
  test::write_file(dir.path() / std::filesystem::path("bad\xFF.txt"), "x");
  const auto entries = list_directory(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "bad\uFFFD.txt");
  EXPECT_EQ(entries->front().native_name, std::filesystem::path("bad\xFF.txt"));
}

}  // namespace
}  // namespace qlws
