/*
 * Lays out a view's headings and rows as text by passing them together, header first, through one
 * alignment step.
 */
#include "main/console/table_text.hpp"

#include "common/text/text_columns.hpp"

namespace qlws {

std::string format_table(const RowCells& header, const std::vector<RowCells>& rows) {
  std::vector<RowCells> lines;
  lines.reserve(rows.size() + 1);
  // Even without rows this leaves one line, whose end is dropped below.
  lines.push_back(header);
  lines.insert(lines.end(), rows.begin(), rows.end());
  const std::vector<ColumnAlign> columns(header.size(), ColumnAlign::Left);
  std::string out = aligned_columns(lines, columns);
  out.pop_back();  // the console prints the last line's end itself
  return out;
}

RowCells header_row(ViewMode view) {
  RowCells row;
  // Cells keep the order of view_headings, which data rows must share.
  for (const ColumnHeading& heading : view_headings(view)) row.emplace_back(heading.header);
  return row;
}

}  // namespace qlws
