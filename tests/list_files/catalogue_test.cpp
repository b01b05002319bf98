/*
 * Checks how a list directory becomes an ordered catalogue and how its sizes and times are shown.
 * scan_catalogue reads files from real temporary directories, gives each a category and returns
 * them sorted; sort_catalogue is also tested alone on hand-made entries. The order is by
 * lower-cased category, then by lower-cased file name. The link tests run once for each kind of
 * link the support code offers.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "common/time/utc8.hpp"
#include "list_files/catalogue.hpp"
#include "support/links.hpp"
#include "support/temp_dir.hpp"

namespace qlws {
namespace {

using test::TempDir;
using test::write_file;

// Reduces entries to their relative names, so that one vector comparison checks both which files
// were found and their order.
std::vector<std::string> rel_names(const std::vector<ListEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.rel_name);
  return names;
}

// A top-level file gets its category from its content or, when empty, from its name; a file in a
// sub-directory gets the directory's name. So a.txt sorts last under 西区, and the file two levels
// down does not appear.
TEST(ScanCatalogue, OneLevelOfSubDirectoriesOrderedByCategory) {
  TempDir dir;
  write_file(dir / "a.txt", "Name=西区");
  write_file(dir / "南区/b.txt", "Name=不用");
  write_file(dir / "南区/深层/c.txt", "never looked at");
  write_file(dir / ".hidden", "");
  write_file(dir / "东区.json", "");
  // 16:30 UTC on 31 January is 00:30 on 1 February at UTC+8, so the expected text also checks the
  // change of day and month.
  const std::chrono::sys_seconds written =
      std::chrono::sys_days{std::chrono::January / 31 / 2024} + std::chrono::hours(16) + std::chrono::minutes(30);
  // last_write_time takes a file_clock time, whose epoch may differ from that of the system clock,
  // hence the conversion.
  std::filesystem::last_write_time(dir / "南区/b.txt", std::chrono::file_clock::from_sys(written));

  const auto entries = scan_catalogue(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  // Categories: ".hidden", "东区", "南区", "西区" in UTF-8 byte order.
  EXPECT_EQ(rel_names(*entries), (std::vector<std::string>{".hidden", "东区.json", "南区/b.txt", "a.txt"}));

  // Index 2 follows from the order checked above. The directory name wins over the Name=不用 line in
  // the file.
  const ListEntry& b = (*entries)[2];
  EXPECT_EQ(b.category, "南区");
  EXPECT_EQ(b.file_name, "b.txt");
  EXPECT_EQ(b.size, std::string("Name=不用").size());
  EXPECT_EQ(time_text(b.modified), "2024-02-01 00:30:00");
  EXPECT_EQ((*entries)[3].category, "西区");
}

TEST(ScanCatalogue, MissingListDirectoryFails) {
  TempDir dir;
  const auto entries = scan_catalogue(dir / "missing");
  ASSERT_FALSE(entries);
  // Looks for the marker of a system error and not for a number or wording, which differ between
  // platforms.
  EXPECT_NE(entries.error().find(" (os error "), std::string::npos) << entries.error();
}

// ALPHA, alpha and Alpha fold to one key, so the file names x, y, z decide among them and beta
// follows. Comparing the raw bytes would put y.txt first.
TEST(ScanCatalogue, CategoriesDifferingOnlyInCaseAreOrderedByFileName) {
  TempDir dir;
  write_file(dir / "y.txt", "Name=ALPHA");
  write_file(dir / "x.txt", "Name=alpha");
  write_file(dir / "z.txt", "Name=Alpha");
  write_file(dir / "w.txt", "Name=beta");
  const auto entries = scan_catalogue(dir.path());
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(rel_names(*entries), (std::vector<std::string>{"x.txt", "y.txt", "z.txt", "w.txt"}));
}

class CatalogueLinks : public ::testing::TestWithParam<test::LinkKind> {
 protected:
  // Runs before dir_ is destroyed, so the links are gone when the temporary directory is cleaned
  // up. It also runs after a skip, when one or both links may never have been made.
  void TearDown() override {
    for (const char* link : {"list/link", "list/sub/link"}) test::remove_host_link(dir_ / link);
  }
  TempDir dir_;
};

// The links point outside the list directory, one from the top level and one from a sub-directory.
// A followed link would add an entry to the two expected names.
TEST_P(CatalogueLinks, AreSkippedAtBothLevels) {
  write_file(dir_ / "outside/target.txt", "Name=外部");
  write_file(dir_ / "list/a.txt", "");
  write_file(dir_ / "list/sub/b.txt", "");
  const auto target = test::links_to_directory(GetParam()) ? dir_ / "outside" : dir_ / "outside/target.txt";
  for (const char* link : {"list/link", "list/sub/link"}) {
    const std::string why = test::make_link(GetParam(), target, dir_ / link);
    // An empty string from make_link means success; otherwise it gives the reason, and a kind this
    // system cannot make is skipped rather than failed.
    if (!why.empty()) GTEST_SKIP() << test::link_kind_name(GetParam()) << " cannot be made here: " << why;
  }
  const auto entries = scan_catalogue(dir_ / "list");
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(rel_names(*entries), (std::vector<std::string>{"a.txt", "sub/b.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CatalogueLinks, ::testing::ValuesIn(test::link_kinds()),
                         [](const auto& info) { return test::link_kind_name(info.param); });

TEST(SortCatalogue, ByFullLowerCaseThenFileNameStable) {
  // rel_name serves here as a label for the input position, so the expected vector reads as a
  // permutation of the rows.
  const auto entry = [](std::string category, std::string file_name, std::string rel_name) {
    return ListEntry{std::move(category), std::move(file_name), std::move(rel_name), 0, 0};
  };
  std::vector<ListEntry> entries = {
      entry("ÄRGER", "x", "1"),   // lower-cases to "ärger", after "äpfel"
      entry("äpfel", "x", "2"),
      entry("Zeta", "x", "3"),    // "z" sorts before any non-ASCII letter
      entry("abc", "x", "4"),
      entry("AB", "x", "5"),      // a prefix comes first
      entry("B", "Y", "6"),
      entry("b", "y", "7"),       // equal keys keep their order
      entry("b", "X", "8"),
  };
  sort_catalogue(entries);
  // The keys in order are ab, abc, b with x, b with y twice, zeta, äpfel, ärger. Rows 6 and 7 are
  // equal after folding, so they show that the sort is stable.
  EXPECT_EQ(rel_names(entries), (std::vector<std::string>{"5", "4", "8", "6", "7", "3", "2", "1"}));
}

// The unit is chosen from the byte count before rounding: 1048575 is still below 1 MB, so it shows
// as 1024.0 KB. MB is the largest unit, so 5 << 30 bytes give 5120.0 MB.
TEST(DisplayForms, SizeText) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},          {1023, "1023 B"},     {1024, "1.0 KB"},     {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5ull << 30, "5120.0 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(DisplayForms, TimeTextIsUtcPlusEight) {
  EXPECT_EQ(time_text(ticks_from_unix_seconds(1706718600)), "2024-02-01 00:30:00");  // 2024-01-31 16:30 UTC
  EXPECT_EQ(time_text(ticks_from_unix_seconds(1714542307)), "2024-05-01 13:45:07");
  EXPECT_EQ(time_text(0), "1970-01-01 08:00:00");  // before 1970 counts as 1970
  // One tick below the Unix epoch is the nearest value that has to be clamped; the clamped time
  // then still gets the eight hours.
  EXPECT_EQ(time_text(kUnixEpochTicks - 1), "1970-01-01 08:00:00");
}

}  // namespace
}  // namespace qlws
