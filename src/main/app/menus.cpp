/*
 * Menu items keep the order of the command table, so moving an entry there moves its item.
 */
#include "main/app/menus.hpp"

namespace qlws {

std::vector<MenuEntry> menu_entries(PopupMenu menu) {
  std::vector<MenuEntry> entries;
  for (const CommandSpec& command : command_table()) {
    if (command.menu && command.menu->menu == menu) entries.push_back({command.id, command.menu->text});
  }
  return entries;
}

std::optional<std::size_t> row_for_click(std::optional<std::size_t> clicked, std::size_t row_count,
                                         std::optional<std::size_t> selected) {
  // With 3 rows, a click on 3 is out of range and a selected 1 is used; a stale selection of 3
  // gives none.
  if (clicked && *clicked < row_count) return clicked;
  if (selected && *selected < row_count) return selected;
  return std::nullopt;
}

PopupMenu list_menu_for(const ListRow& row) {
  return std::holds_alternative<CloudOnlyRow>(row) ? PopupMenu::CloudList : PopupMenu::List;
}

}  // namespace qlws
