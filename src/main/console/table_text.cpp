#include "main/console/table_text.hpp"

#include <algorithm>

#include "common/text/utf8.hpp"

namespace qlws {

namespace {

bool is_wide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0, pos = 0;
  char32_t cp = 0;
  while (pos < text.size()) {
    next_code_point(text, pos, cp);
    width += is_wide(cp) ? 2 : 1;
  }
  return width;
}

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
