#include "main/console/table_text.hpp"

#include <algorithm>
#include <array>

namespace qlws {

std::string format_table(const RowCells& header, const std::vector<RowCells>& rows) {
  std::array<std::size_t, kViewColumns> widths{};
  auto measure = [&](const RowCells& row) {
    for (std::size_t c = 0; c < kViewColumns; ++c) widths[c] = std::max(widths[c], display_width(row[c]));
  };
  measure(header);
  for (const auto& row : rows) measure(row);
  std::string out;
  auto write = [&](const RowCells& row) {
    for (std::size_t c = 0; c < kViewColumns; ++c) {
      out += row[c];
      if (c + 1 < kViewColumns) out.append(widths[c] - display_width(row[c]) + 2, ' ');
    }
    out += '\n';
  };
  write(header);
  for (const auto& row : rows) write(row);
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace qlws
