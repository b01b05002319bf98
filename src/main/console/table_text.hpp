// Rows of the two views as aligned text columns for the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "main/app/ui.hpp"

namespace qlws {

// Columns a text takes on a terminal: East Asian wide characters take two.
std::size_t display_width(std::string_view text);

std::string format_table(const RowCells& header, const std::vector<RowCells>& rows);

}  // namespace qlws
