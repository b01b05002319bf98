// The two report-style list views: columns, rows rendered from the App's row
// texts, single cells, and the selection; and the popup menus.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "main/app/menus.hpp"
#include "main/app/ui.hpp"
#include "main/win32/layout.hpp"

namespace qlws::win {

void add_columns(HWND view, std::span<const ColumnHeading> columns);
// Replaces every row; no row is selected afterwards.
void set_rows(HWND view, const std::vector<RowCells>& rows);
// One cell; a row that does not exist yet is inserted first.
void set_cell(HWND view, std::size_t row, std::size_t column, std::string_view text);
std::size_t row_count(HWND view);
std::optional<std::size_t> selected_row(HWND view);
void select_row(HWND view, std::size_t row);

// The popup menus, made once; their item ids stand for CommandId values.
class PopupMenus {
 public:
  PopupMenus() = default;
  ~PopupMenus();
  PopupMenus(const PopupMenus&) = delete;
  PopupMenus& operator=(const PopupMenus&) = delete;

  [[nodiscard]] bool create();
  // Shows `menu` at the mouse pointer and returns the chosen item, if any.
  // The caller has captured what the item acts on before.
  std::optional<CommandId> show(HWND owner, PopupMenu menu) const;
  HMENU handle(PopupMenu menu) const;

 private:
  HMENU menus_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The command id of a menu item (distinct from every control id).
UINT menu_command_id(CommandId item);

}  // namespace qlws::win
