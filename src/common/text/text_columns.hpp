// Rows of cells as lines of aligned columns for a terminal, measured with
// display_width (a Chinese character takes two columns), two spaces between
// columns. The console's tables and the "stats" table are made with it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace qlws {

enum class ColumnAlign { Left, Right };

// One line per row, each ending in '\n', with as many columns as `columns`
// gives alignments: a row with fewer cells has empty ones after them, cells
// past the last column are left out. A left-aligned last column is not
// padded after its text.
std::string aligned_columns(std::span<const std::vector<std::string>> rows, std::span<const ColumnAlign> columns);

}  // namespace qlws
