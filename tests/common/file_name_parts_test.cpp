// One split of a file name into stem and extension for every caller: list
// categories, numbered copies, media types, cloud names and downloads.
#include <gtest/gtest.h>

#include "common/names/file_name_parts.hpp"

namespace qlws {
namespace {

TEST(SplitExtension, SplitsAtTheLastDotUnlessItLeads) {
  struct Case {
    std::string_view name, stem, extension;
  };
  const Case cases[] = {
      {"servers.txt", "servers", ".txt"},
      {"a.b.txt", "a.b", ".txt"},
      {"a.", "a", "."},
      {"readme", "readme", ""},
      {".txt", ".txt", ""},
      {".hidden.txt", ".hidden", ".txt"},
      {"..txt", ".", ".txt"},
      {"", "", ""},
      {"列表.TXT", "列表", ".TXT"},
  };
  for (const auto& c : cases) {
    const FileNameParts parts = split_extension(c.name);
    EXPECT_EQ(parts.stem, c.stem) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
  }
}

}  // namespace
}  // namespace qlws
