// "Is anything at this name": only the system's "not found" is no, and a name
// the system cannot examine is an error, never a quiet yes or no.
#include <gtest/gtest.h>

#include <string>

#include "platform/exists_at.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

TEST(ExistsAt, AnswersForFilesDirectoriesAndMissingNames) {
  TempDir dir;
  write_file(dir / "a.txt", "a");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    const char* name;
    bool there;
  };
  const Case cases[] = {
      {"a.txt", true},
      {"sub", true},
      {"missing.txt", false},
      {"missing/b.txt", false},  // a parent that is not there
  };
  for (const auto& c : cases) {
    const auto there = exists_at(dir / c.name);
    ASSERT_TRUE(there) << c.name << ": " << there.error();
    EXPECT_EQ(*there, c.there) << c.name;
  }
}

#ifndef _WIN32
TEST(ExistsAt, ADanglingLinkIsSomethingAndAnUnexaminableNameIsAnError) {
  TempDir dir;
  std::filesystem::create_symlink(dir / "gone.txt", dir / "link.txt");
  const auto link = exists_at(dir / "link.txt");
  ASSERT_TRUE(link) << link.error();
  EXPECT_TRUE(*link);

  // A component longer than any file system allows: the system cannot say.
  const auto too_long = exists_at(dir.path() / std::string(300, 'x'));
  ASSERT_FALSE(too_long);
  EXPECT_FALSE(too_long.error().empty());
}
#endif

}  // namespace
}  // namespace qlws
