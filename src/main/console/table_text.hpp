// Rows of the two views as aligned text columns for the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/app/views/view_columns.hpp"

namespace qlws {

// Columns a text takes on a terminal: East Asian wide characters take two.
std::size_t display_width(std::string_view text);

// The header and the rows in aligned columns, as many as the header has.
std::string format_table(const RowCells& header, const std::vector<RowCells>& rows);

// The headers of a view's columns, as a row.
RowCells header_row(ViewMode view);

}  // namespace qlws
