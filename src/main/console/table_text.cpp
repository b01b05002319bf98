#include "main/console/table_text.hpp"

#include <algorithm>

namespace qlws {

std::string format_table(const RowCells& header, const std::vector<RowCells>& rows) {
  const std::size_t columns = header.size();
  std::vector<std::size_t> widths(columns, 0);
  auto measure = [&](const RowCells& row) {
    for (std::size_t c = 0; c < columns && c < row.size(); ++c) widths[c] = std::max(widths[c], display_width(row[c]));
  };
  measure(header);
  for (const auto& row : rows) measure(row);
  std::string out;
  auto write = [&](const RowCells& row) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string_view cell = c < row.size() ? std::string_view(row[c]) : std::string_view();
      out += cell;
      if (c + 1 < columns) out.append(widths[c] - display_width(cell) + 2, ' ');
    }
    out += '\n';
  };
  write(header);
  for (const auto& row : rows) write(row);
  if (!out.empty()) out.pop_back();
  return out;
}

RowCells header_row(ViewMode view) {
  RowCells row;
  for (const ColumnHeading& heading : view_headings(view)) row.emplace_back(heading.header);
  return row;
}

}  // namespace qlws
