// Rows of the two views as aligned text columns for the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/text/display_width.hpp"
#include "main/app/ui.hpp"

namespace qlws {

std::string format_table(const RowCells& header, const std::vector<RowCells>& rows);

}  // namespace qlws
