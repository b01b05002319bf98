#include "common/text/text_columns.hpp"

#include <algorithm>
#include <string_view>

#include "common/text/display_width.hpp"

namespace qlws {

std::string aligned_columns(std::span<const std::vector<std::string>> rows, std::span<const ColumnAlign> columns) {
  const std::size_t count = columns.size();
  const auto cell = [](const std::vector<std::string>& row, std::size_t c) {
    return c < row.size() ? std::string_view(row[c]) : std::string_view();
  };
  std::vector<std::size_t> widths(count, 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < count; ++c) widths[c] = std::max(widths[c], display_width(cell(row, c)));
  }
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < count; ++c) {
      if (c > 0) out += "  ";
      const std::string_view text = cell(row, c);
      const std::size_t pad = widths[c] - display_width(text);
      if (columns[c] == ColumnAlign::Right) out.append(pad, ' ');
      out += text;
      if (columns[c] == ColumnAlign::Left && c + 1 < count) out.append(pad, ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace qlws
