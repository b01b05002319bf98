// On Linux a list file may carry a name that Windows or the list service
// would not take: a backslash, a colon, a device name. Every operation acts
// on exactly that file or refuses; the names the program makes stay
// servable.
#include <gtest/gtest.h>

#include "list_files/import_files.hpp"
#include "list_files/list_file_ops.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class OtherSystemsNames : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(list_ / "sub/a.txt", "the sub-directory's file");
    for (const char* name : kNames) write_file(list_ / name, name);
  }
  static constexpr const char* kNames[] = {"sub\\a.txt", "aux.txt", "a:b.txt"};
  TempDir dir_;
  std::filesystem::path list_ = dir_ / "list";
};

TEST_F(OtherSystemsNames, DeleteRemovesThatFileAndNoOther) {
  for (const char* name : kNames) {
    ASSERT_TRUE(delete_list_file(list_, name)) << name;
    EXPECT_FALSE(std::filesystem::exists(list_ / name)) << name;
  }
  EXPECT_EQ(read_file(list_ / "sub/a.txt"), "the sub-directory's file");
}

TEST_F(OtherSystemsNames, RenameToAServableNameMovesThatFile) {
  int n = 0;
  for (const char* name : kNames) {
    const std::string target = "good" + std::to_string(++n) + ".txt";
    const auto renamed = rename_list_file(list_, name, target);
    ASSERT_TRUE(renamed) << name << ": " << renamed.error();
    EXPECT_EQ(*renamed, target);
    EXPECT_EQ(read_file(list_ / target), name);
  }
  EXPECT_EQ(read_file(list_ / "sub/a.txt"), "the sub-directory's file");
}

TEST_F(OtherSystemsNames, NoNewFileGetsSuchAName) {
  for (const char* name : {"sub\\a.txt", "a:b.txt"}) {
    const auto copy = duplicate_list_file(list_, name);
    ASSERT_FALSE(copy) << name;
    EXPECT_EQ(copy.error(), "非法文件名");
  }
  const auto servable_copy = duplicate_list_file(list_, "aux.txt");  // "aux (1)" is no device
  ASSERT_TRUE(servable_copy) << servable_copy.error();
  EXPECT_EQ(*servable_copy, "aux (1).txt");
  write_file(dir_ / "drop/aux.txt", "dropped");
  const ImportResult imported = import_files(list_, {dir_ / "drop/aux.txt"});
  EXPECT_EQ(imported.copied, 0u);
  EXPECT_EQ(imported.error, "aux.txt：文件名不合法");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(list_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 5u);  // the four of the start and "aux (1).txt"
}

}  // namespace
}  // namespace qlws
