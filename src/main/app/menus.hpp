// The four popup menus of the main window, read from the command table, and
// the rules that pick the row a list-view click acts on and the menu it gets.
// A front end shows these menus; App::run_command runs the chosen command on
// the row captured when the menu opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "main/app/app_state.hpp"
#include "main/app/commands/command_table.hpp"

namespace qlws {

struct MenuEntry {
  CommandId id;
  std::string_view text;
};

// The items of `menu`, top to bottom.
std::vector<MenuEntry> menu_entries(PopupMenu menu);

// The row a click on a list view acts on: the clicked row when it exists,
// else the selected row, else none.
std::optional<std::size_t> row_for_click(std::optional<std::size_t> clicked, std::size_t row_count,
                                         std::optional<std::size_t> selected);

// The menu for a row of the list view: the cloud list menu for a row that
// exists only in the cloud, the list-file menu otherwise.
PopupMenu list_menu_for(const ListRow& row);

}  // namespace qlws
