/*
 * Checks the operations on list files (delete, rename, duplicate and import) and the address under
 * which a file is reached. Each test works on a fresh temporary tree with a list directory and a
 * file outside it, and looks at the disk as well as the returned value. Refusals by rule have
 * fixed messages, while failures of the file system carry a system error. The import test needs a
 * copy that fails, and the way to force one differs by platform.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#endif

#include "list_files/import_files.hpp"
#include "list_files/list_address.hpp"
#include "list_files/list_file_ops.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// A dropped file whose copy must fail, kept so while the object lives.
struct UncopyableFile {
  std::filesystem::path path;
  // A file descriptor, or -1 while nothing is held; the non-Windows variant leaves it at -1.
  int held = -1;
  ~UncopyableFile() {
#ifdef _WIN32
    // The object is a local of the test, so the handle is closed before the fixture's dir_ is
    // destroyed. Windows would not delete a file that is still held open this way.
    if (held >= 0) _close(held);
#endif
  }
};

#ifdef _WIN32
// A source held open without read sharing: CopyFileW fails with a sharing violation.
void make_uncopyable_file(UncopyableFile& file, const std::filesystem::path& drop, const std::filesystem::path&) {
  file.path = drop / "second.txt";
  // The file has to be written before it is opened below, since the open handle denies others both
  // reading and writing.
  write_file(file.path, "2");
  _wsopen_s(&file.held, file.path.c_str(), _O_RDONLY, _SH_DENYRW, _S_IREAD);
}
#else
// A 255-byte name that already exists in the list directory: its copy's name
// "... (1).txt" is longer than the file system allows.
void make_uncopyable_file(UncopyableFile& file, const std::filesystem::path& drop, const std::filesystem::path& list) {
  // 251 letters and ".txt" make 255 bytes, the usual limit for one name. Adding " (1)" would need
  // 259.
  const std::string name = std::string(251, 'n') + ".txt";
  // Without this file in the list directory the copy could keep its own name, which still fits,
  // and would succeed.
  write_file(list / name, "taken");
  write_file(drop / name, "2");
  file.path = drop / name;
}
#endif

// outside.txt lies directly above the list directory, so "../outside.txt" names a real file, and a
// refusal cannot be explained by the file being missing.
class ListFileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(list_ / "a.txt", "A");
    write_file(list_ / "b.txt", "B");
    write_file(list_ / "sub/a.txt", "sub A");
    write_file(dir_ / "outside.txt", "outside");
  }
  TempDir dir_;
  // Initialised from dir_, so it has to stay declared after it.
  std::filesystem::path list_ = dir_ / "list";
};

TEST_F(ListFileOps, DeleteRemovesTheFileOnly) {
  ASSERT_TRUE(delete_list_file(list_, "sub/a.txt"));
  EXPECT_FALSE(std::filesystem::exists(list_ / "sub/a.txt"));
  EXPECT_TRUE(std::filesystem::exists(list_ / "a.txt"));

  // The name is refused by rule with a fixed message, unlike the missing file below, whose name is
  // valid and whose error comes from the system.
  EXPECT_EQ(delete_list_file(list_, "../outside.txt").error(), "非法文件名");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "outside.txt"));
  const Status missing = delete_list_file(list_, "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find(" (os error "), std::string::npos) << missing.error();
}

// The returned value is the new relative name: trimmed, and still with its sub-directory in front.
TEST_F(ListFileOps, RenameTrimsTheNewNameAndKeepsTheDirectory) {
  const auto top = rename_list_file(list_, "a.txt", "  c.txt ");
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(*top, "c.txt");
  EXPECT_EQ(read_file(list_ / "c.txt"), "A");
  EXPECT_FALSE(std::filesystem::exists(list_ / "a.txt"));

  // b.txt exists at the top level but not in sub, so this rename succeeds only if the clash check
  // looks in the file's own directory.
  const auto nested = rename_list_file(list_, "sub/a.txt", "b.txt");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(*nested, "sub/b.txt");
  EXPECT_EQ(read_file(list_ / "sub/b.txt"), "sub A");
}

// The message tells which check refused: 文件名不合法 is for the new name, 非法文件名 for the path of the
// existing file, and 目标文件名已存在 for a target that is taken. A directory such as sub counts as taken,
// and so does the file's own current name.
TEST_F(ListFileOps, RenameRefusals) {
  struct Case {
    const char* rel_name;
    const char* new_name;
    const char* error;
  } cases[] = {
      {"a.txt", "x/y.txt", "文件名不合法"},
      {"a.txt", "x\\y.txt", "文件名不合法"},
      {"a.txt", ".", "文件名不合法"},
      {"a.txt", "..", "文件名不合法"},
      {"a.txt", " \u3000 ", "文件名不合法"},
      {"a.txt", "c.txt.", "文件名不合法"},
      {"a.txt", "nul.txt", "文件名不合法"},
      {"a.txt", "a:b", "文件名不合法"},
      {"../outside.txt", "x.txt", "非法文件名"},
      {"a.txt", "b.txt", "目标文件名已存在"},
      {"a.txt", "a.txt", "目标文件名已存在"},
      {"a.txt", "sub", "目标文件名已存在"},
  };
  for (const auto& c : cases) {
    const auto renamed = rename_list_file(list_, c.rel_name, c.new_name);
    ASSERT_FALSE(renamed) << c.new_name;
    EXPECT_EQ(renamed.error(), c.error) << c.new_name;
  }
  // Read after the loop, so these checks cover the refused renames together: no file was moved or
  // overwritten.
  EXPECT_EQ(read_file(list_ / "a.txt"), "A");
  EXPECT_EQ(read_file(list_ / "b.txt"), "B");
  EXPECT_EQ(read_file(dir_ / "outside.txt"), "outside");

  // Where the file system ignores letter case, the same name in other case is taken.
  if (std::filesystem::exists(list_ / "A.TXT")) {
    const auto renamed = rename_list_file(list_, "a.txt", "A.txt");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error(), "目标文件名已存在");
  }
}

// Both names are valid and the target is free, so the missing source is what makes this fail.
TEST_F(ListFileOps, RenameOfAMissingFileGivesTheSystemError) {
  const auto renamed = rename_list_file(list_, "missing.txt", "x.txt");
  ASSERT_FALSE(renamed);
  EXPECT_NE(renamed.error().find(" (os error "), std::string::npos) << renamed.error();
}

// a (1).txt is taken, so the copy becomes a (2).txt. A name without an extension gets the number
// at its end, as in readme (1), and the result keeps the sub-directory.
TEST_F(ListFileOps, DuplicateTakesTheNextFreeNameInTheSameDirectory) {
  write_file(list_ / "a (1).txt", "");
  write_file(list_ / "sub/readme", "R");
  const auto top = duplicate_list_file(list_, "a.txt");
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(*top, "a (2).txt");
  EXPECT_EQ(read_file(list_ / "a (2).txt"), "A");

  const auto nested = duplicate_list_file(list_, "sub/readme");
  ASSERT_TRUE(nested) << nested.error();
  EXPECT_EQ(*nested, "sub/readme (1)");
  EXPECT_EQ(read_file(list_ / "sub/readme (1)"), "R");

  EXPECT_EQ(duplicate_list_file(list_, "../outside.txt").error(), "非法文件名");
  const auto missing = duplicate_list_file(list_, "missing.txt");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find(" (os error "), std::string::npos) << missing.error();
}

// The folder and the missing path are passed over without an error and without ending the import,
// so two of the four sources count as copied. The clash on x.txt leaves the old file alone and
// stores the new one as x (1).txt.
TEST_F(ListFileOps, ImportCopiesFilesAndSkipsFolders) {
  write_file(dir_ / "drop/x.txt", "new x");
  write_file(dir_ / "drop/y.json", "y");
  write_file(list_ / "x.txt", "old x");
  std::filesystem::create_directory(dir_ / "drop/folder");
  const ImportResult result =
      import_files(list_, {dir_ / "drop/folder", dir_ / "drop/x.txt", dir_ / "drop/missing", dir_ / "drop/y.json"});
  EXPECT_EQ(result.copied, 2u);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(read_file(list_ / "x.txt"), "old x");
  EXPECT_EQ(read_file(list_ / "x (1).txt"), "new x");
  EXPECT_EQ(read_file(list_ / "y.json"), "y");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "drop/x.txt"));  // copied, not moved
}

TEST_F(ListFileOps, ImportOfFoldersOnlyCopiesNothing) {
  std::filesystem::create_directories(dir_ / "drop/one");
  std::filesystem::create_directories(dir_ / "drop/two");
  // The last path ends in a slash, so it has no file name part; it is skipped like the other
  // folders.
  const ImportResult result = import_files(list_, {dir_ / "drop/one", dir_ / "drop/two", dir_ / "drop/"});
  EXPECT_EQ(result.copied, 0u);
  EXPECT_FALSE(result.error);
}

// The failing source stands between two good ones, which shows both sides of the stop: one copy
// done before it, none after it. The result carries the count and the error together.
TEST_F(ListFileOps, ImportStopsAtTheFirstFailedCopy) {
  write_file(dir_ / "drop/first.txt", "1");
  write_file(dir_ / "drop/third.txt", "3");
  // Has to outlive the import call, because its destructor releases the hold that makes the copy
  // fail on Windows.
  UncopyableFile second;
  make_uncopyable_file(second, dir_ / "drop", list_);
  const ImportResult result = import_files(list_, {dir_ / "drop/first.txt", second.path, dir_ / "drop/third.txt"});
  EXPECT_EQ(result.copied, 1u);
  ASSERT_TRUE(result.error);
  EXPECT_NE(result.error->find(" (os error "), std::string::npos) << *result.error;
  EXPECT_EQ(read_file(list_ / "first.txt"), "1");           // the earlier copy stays
  EXPECT_FALSE(std::filesystem::exists(list_ / "third.txt"));  // the rest is not tried
}

TEST(LocalListAddress, PercentEncodesAllButUnreservedBytesAndSlashes) {
  // Encoding works on UTF-8 bytes, so 南 becomes the three groups %E5%8D%97. The slash between
  // directory and file stays as it is.
  EXPECT_EQ(local_list_address("203.0.113.5", 9588, "南区/一区.txt"),
            "http://203.0.113.5:9588/%E5%8D%97%E5%8C%BA/%E4%B8%80%E5%8C%BA.txt");
  // A space becomes %20 and a literal plus %2B, so the two cannot be confused. The percent sign is
  // encoded as well, which keeps "%d" in a name from being read as an escape, and "?" and "#" do
  // not start a query or fragment.
  EXPECT_EQ(local_list_address("127.0.0.1", 9999, "a b+c%d~e_f-g.h\\i?j#k"),
            "http://127.0.0.1:9999/a%20b%2Bc%25d~e_f-g.h%5Ci%3Fj%23k");
}

}  // namespace
}  // namespace qlws
