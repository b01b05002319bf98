// Aligned columns: widths by display_width, the alignment each column is
// given, short rows and a left-aligned last column without trailing spaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text/text_columns.hpp"

namespace qlws {
namespace {

using enum ColumnAlign;

TEST(TextColumns, AlignsEachColumnAsAskedByItsDisplayWidth) {
  struct Case {
    std::vector<std::vector<std::string>> rows;
    std::vector<ColumnAlign> columns;
    std::string out;
  } cases[] = {
      // A wide character takes two columns: "南区" pads like "abcd".
      {{{"南区", "1"}, {"a", "200"}}, {Left, Right}, "南区    1\na     200\n"},
      {{{"南区", "1"}, {"a", "200"}}, {Left, Left}, "南区  1\na     200\n"},
      {{{"南区", "1"}, {"a", "200"}}, {Right, Left}, "南区  1\n   a  200\n"},
      // A short row has empty cells; cells past the last column are left out.
      {{{"x", "y", "z"}, {"long"}}, {Left, Right, Left}, "x     y  z\nlong     \n"},
      {{{"x", "y", "z"}}, {Left}, "x\n"},
      {{}, {Left, Right}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(aligned_columns(c.rows, c.columns), c.out) << c.out;
}

}  // namespace
}  // namespace qlws
