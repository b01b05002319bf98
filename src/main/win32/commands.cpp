// The dispatcher: what each event of the main window, its controls, its
// popup menus and its notification-area icon does. Each maps to one App
// command; the App does the work and tells the window what to show.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <vector>

#include "main/win32/main_window.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

bool is_checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void MainWindow::on_command(int id, int code) {
  // The link is a static control with its own STN_ codes, so it is settled before the button test.
  if (id == kLinkLabel) {
    if (code == STN_CLICKED) app_->open_maker_site();
    return;
  }
  // Other notifications from the controls stop here. Enter and Esc arrive as IDOK and IDCANCEL
  // with the code of a click, so they pass.
  if (code != BN_CLICKED) return;
  switch (id) {
    case kStartButton: app_->on_start_button(window_text(control(kPortBox))); break;
    case kStopButton: app_->on_stop_button(); break;
    case kListsButton: app_->show_lists(); break;
    case kSitesButton: app_->show_sites(); break;
    case kNewSiteButton: app_->new_site(); break;
    case kAutostartBox: app_->on_autostart_box(is_checked(control(kAutostartBox))); break;
    case kLoginButton: app_->on_login_button(); break;
    case IDOK:
      // Enter in the port box starts the service on the port typed, as
      // "启动" does while it can be clicked; Enter elsewhere does nothing.
      if (GetFocus() == control(kPortBox) && IsWindowEnabled(control(kStartButton))) {
        app_->on_start_button(window_text(control(kPortBox)));
      }
      break;
    default: break;  // IDCANCEL from Esc: nothing
  }
}

LRESULT MainWindow::on_notify(const NMHDR& header, LPARAM lparam) {
  // The cast holds only for these two codes; other notifications may carry a different structure
  // behind lparam. A click that hit no row has item -1.
  const int item = header.code == NM_RCLICK || header.code == NM_DBLCLK
                       ? reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem
                       : -1;
  switch (header.idFrom) {
    case kListView:
      if (header.code == NM_RCLICK) on_list_right_click(item);
      if (header.code == NM_DBLCLK) on_list_double_click(item);
      return 0;
    case kSiteView:
      if (header.code == NM_RCLICK) on_site_right_click(item);
      if (header.code == NM_DBLCLK) on_site_double_click(item);
      return 0;
    default:
      return 0;
  }
}

std::optional<std::size_t> MainWindow::row_of_click(HWND view, int item) const {
  // A negative item becomes "no row clicked" before the cast to an unsigned type, where -1 would
  // turn into a huge index. row_for_click then decides from the row count and the selection.
  const std::optional<std::size_t> clicked =
      item >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(item)) : std::nullopt;
  return row_for_click(clicked, row_count(view), selected_row(view));
}

void MainWindow::on_list_right_click(int item) {
  HWND view = control(kListView);
  const auto row = row_of_click(view, item);
  if (!row) return;
  select_row(view, *row);
  // The row is taken now: a tick while the menu is open may rebuild the view.
  const std::optional<ListRow> target = app_->list_row_at(*row);
  const auto chosen = menus_.show(window_, target ? list_menu_for(*target) : PopupMenu::List);
  // app_ is tested again because messages are handled while the menu is open. A row that was
  // already gone when the menu opened sends the command with an empty target.
  if (chosen && app_) (void)app_->run_command(*chosen, target ? MenuTarget{*target} : MenuTarget{});
}

void MainWindow::on_site_right_click(int item) {
  HWND view = control(kSiteView);
  const auto row = row_of_click(view, item);
  if (!row) return;
  select_row(view, *row);
  // Fetched before the menu opens, as for the lists, so the command acts on the site that was
  // clicked even if the rows have moved by then.
  const std::optional<std::string> site = app_->site_at(*row);
  const auto chosen = menus_.show(window_, PopupMenu::Site);
  if (chosen && app_) (void)app_->run_command(*chosen, site ? MenuTarget{*site} : MenuTarget{});
}

void MainWindow::on_list_double_click(int item) {
  const auto row = row_of_click(control(kListView), item);
  if (!row) return;
  // The App may no longer have an entry for the row shown; the double click then does nothing.
  if (auto target = app_->list_row_at(*row)) app_->on_list_double_click(std::move(*target));
}

void MainWindow::on_site_double_click(int item) {
  const auto row = row_of_click(control(kSiteView), item);
  if (!row) return;
  if (auto site = app_->site_at(*row)) app_->on_site_double_click(std::move(*site));
}

void MainWindow::open_link_at(POINT point) {
  if (const auto position = log_panel_.position_at(point)) app_->open_log_link(*position);
}

void MainWindow::on_tray_event(UINT event) {
  // The window opens on the release of the left button; events other than these two are ignored.
  if (event == WM_LBUTTONUP) {
    app_->show_main_window();
  } else if (event == WM_CONTEXTMENU) {
    // These commands concern no row, so the target is the empty alternative.
    if (const auto chosen = menus_.show(window_, PopupMenu::Tray); chosen && app_) {
      (void)app_->run_command(*chosen, std::monostate{});
    }
  }
}

void MainWindow::on_drop(HDROP drop) {
  std::vector<std::filesystem::path> paths;
  // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Without a buffer the call returns the length, not counting the terminating null. A path of
    // 12 characters thus needs a buffer of 13.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    // Drops the terminating null from the string; a failed copy returns 0 and leaves an empty
    // path, which is skipped.
    path.resize(copied);
    if (!path.empty()) paths.emplace_back(path);
  }
  // Frees the drop's memory, so it must follow the last query. The paths are copies by now and
  // outlive it.
  DragFinish(drop);
  app_->import_dropped(paths);
}

}  // namespace qlws::win
