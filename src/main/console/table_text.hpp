// Rows of the two views as aligned text columns for the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text/display_width.hpp"
#include "main/app/views/view_columns.hpp"

namespace qlws {

// The header and the rows in aligned columns, as many as the header has.
std::string format_table(const RowCells& header, const std::vector<RowCells>& rows);

// The headers of a view's columns, as a row.
RowCells header_row(ViewMode view);

}  // namespace qlws
