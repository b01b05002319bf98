// The four popup menus of the main window, their items in order, and the
// rules that pick the row a list-view click acts on and the menu it gets.
// A front end shows these menus; App::run_menu_item runs the chosen item on
// the row captured when the menu opened.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "main/app/app_state.hpp"

namespace qlws {

enum class PopupMenu { Tray, List, CloudList, Site };

enum class MenuItem {
  // Tray menu.
  ShowMainWindow,
  CheckUpdate,
  Exit,
  // A local list file.
  CopyLocalAddress,
  CopyCloudAddress,
  DeleteListFile,
  EditListFile,
  RenameListFile,
  DuplicateListFile,
  // A list that exists only in the cloud.
  CopyCloudListAddress,
  DownloadCloudList,
  DeleteCloudList,
  // A site.
  CopySiteAddress,
  SetSitePort,
  OpenSiteFolder,
  ToggleSite,
  DeleteSite,
};

struct MenuEntry {
  MenuItem item;
  std::string_view text;
};

// The items of `menu`, top to bottom.
std::span<const MenuEntry> menu_entries(PopupMenu menu);

// What a menu item acts on: nothing (the tray menu), a row of the list view,
// or a site by name. Captured by value when the menu opens, so a tick that
// rebuilds the view while the menu is open does not change it.
using MenuTarget = std::variant<std::monostate, ListRow, std::string>;

// The row a click on a list view acts on: the clicked row when it exists,
// else the selected row, else none.
std::optional<std::size_t> row_for_click(std::optional<std::size_t> clicked, std::size_t row_count,
                                         std::optional<std::size_t> selected);

// The menu for a row of the list view: the cloud list menu for a row that
// exists only in the cloud, the list-file menu otherwise.
PopupMenu list_menu_for(const ListRow& row);

}  // namespace qlws
