#include "main/win32/list_views.hpp"

#include <windows.h>
#include <commctrl.h>

#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

// Control ids run from 100 to 114, so menu ids starting here stay clear of them, and of the 0 that
// TrackPopupMenu returns for no choice.
constexpr UINT kFirstMenuCommand = 1000;

}  // namespace

void add_columns(HWND view, std::span<const ColumnHeading> columns) {
  SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, kListViewExStyle, kListViewExStyle);
  int index = 0;
  for (const ColumnHeading& spec : columns) {
    std::wstring header = wide(spec.header);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = spec.width;
    column.pszText = header.data();
    column.iSubItem = index;
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    ++index;
  }
}

namespace {

void insert_row(HWND view, std::size_t row, std::string_view first) {
  std::wstring text = wide(first);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(row);
  item.pszText = text.data();
  SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void set_sub_item(HWND view, std::size_t row, std::size_t column, std::string_view value) {
  std::wstring text = wide(value);
  LVITEMW item{};
  item.iSubItem = static_cast<int>(column);
  item.pszText = text.data();
  SendMessageW(view, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void set_rows(HWND view, const std::vector<RowCells>& rows) {
  SendMessageW(view, WM_SETREDRAW, FALSE, 0);
  SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    insert_row(view, row, rows[row].empty() ? std::string_view() : std::string_view(rows[row][0]));
    for (std::size_t column = 1; column < rows[row].size(); ++column) set_sub_item(view, row, column, rows[row][column]);
  }
  SendMessageW(view, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view, nullptr, TRUE);
}

void set_cell(HWND view, std::size_t row, std::size_t column, std::string_view text) {
  if (column == 0) {
    insert_row(view, row, text);
    return;
  }
  // Sub-item text needs an existing item: with 3 rows, a value for row 3 first adds a row with an
  // empty first cell.
  if (row >= row_count(view)) insert_row(view, row, "");
  set_sub_item(view, row, column, text);
}

std::size_t row_count(HWND view) {
  const LRESULT count = SendMessageW(view, LVM_GETITEMCOUNT, 0, 0);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::optional<std::size_t> selected_row(HWND view) {
  // Starting at -1 includes row 0 in the search; with several rows selected the topmost is
  // returned.
  const LRESULT index = SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

void select_row(HWND view, std::size_t row) {
  LVITEMW item{};
  item.mask = LVIF_STATE;
  item.iItem = static_cast<int>(row);
  item.state = LVIS_SELECTED;
  // The mask limits the change to the selected bit, leaving the focus where it was.
  item.stateMask = LVIS_SELECTED;
  SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

UINT menu_command_id(CommandId item) { return kFirstMenuCommand + static_cast<UINT>(item); }

PopupMenus::~PopupMenus() {
  for (HMENU& menu : menus_) {
    if (menu) DestroyMenu(menu);
    menu = nullptr;
  }
}

bool PopupMenus::create() {
  for (PopupMenu kind : {PopupMenu::Tray, PopupMenu::List, PopupMenu::CloudList, PopupMenu::Site}) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return false;
    // Stored before it is filled, so the destructor also frees a menu whose entries could not all
    // be added.
    menus_[static_cast<int>(kind)] = menu;
    for (const MenuEntry& entry : menu_entries(kind)) {
      if (!AppendMenuW(menu, MF_STRING, menu_command_id(entry.id), wide(entry.text).c_str())) return false;
    }
  }
  return true;
}

HMENU PopupMenus::handle(PopupMenu menu) const { return menus_[static_cast<int>(menu)]; }

std::optional<CommandId> PopupMenus::show(HWND owner, PopupMenu menu) const {
  POINT at{};
  GetCursorPos(&at);
  // The menu closes properly when the operator clicks elsewhere only if its
  // owner is the foreground window, and the WM_NULL afterwards lets the
  // notification area's menu go away on the first click.
  SetForegroundWindow(owner);
  // TPM_RETURNCMD makes the call wait and return the chosen id, so the owner gets no WM_COMMAND; a
  // dismissed menu gives 0, which matches no entry below and ends as nullopt.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(handle(menu), TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  for (const MenuEntry& entry : menu_entries(menu)) {
    if (menu_command_id(entry.id) == chosen) return entry.id;
  }
  return std::nullopt;
}

}  // namespace qlws::win
