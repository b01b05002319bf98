#include "main/win32/win32_ui.hpp"

#include "common/product.hpp"
#include "main/app/dialogs.hpp"
#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

std::optional<LoginInput> Win32Ui::ask_login(std::string_view username) {
  // The qualifier picks the free function; a bare ask_login would find this member first.
  return win::ask_login(modal_owner(), username);
}

void Win32Ui::show_view(ViewMode mode) {
  // Both views stay in existence and keep their rows; a switch hides one and shows the other. The
  // new-site button can be used only in Sites mode.
  const bool sites = mode == ViewMode::Sites;
  ShowWindow(window_.control(kListView), sites ? SW_HIDE : SW_SHOW);
  ShowWindow(window_.control(kSiteView), sites ? SW_SHOW : SW_HIDE);
  EnableWindow(window_.control(kNewSiteButton), sites ? TRUE : FALSE);
}

namespace {

ControlId view_control(ViewMode view) { return view == ViewMode::Lists ? kListView : kSiteView; }

}  // namespace

void Win32Ui::set_rows(ViewMode view, const std::vector<RowCells>& rows) {
  win::set_rows(window_.control(view_control(view)), rows);
}

void Win32Ui::set_cell(ViewMode view, std::size_t row, std::size_t column, std::string_view text) {
  win::set_cell(window_.control(view_control(view)), row, column, text);
}

void Win32Ui::set_service_state(bool listening) {
  HWND label = window_.control(kStatusLabel);
  // The colour is set before the text changes, so whatever paints the label from here on already
  // finds the new one.
  window_.set_label_colour(kStatusLabel, listening ? RGB(0, 160, 0) : RGB(200, 30, 30));
  SetWindowTextW(label, L"");
  repaint_label(label);
  SetWindowTextW(label, listening ? L"● 监听中" : L"● 已停止");
  // Exactly one of the two buttons is enabled: while listening, start is greyed and stop is
  // usable.
  EnableWindow(window_.control(kStartButton), listening ? FALSE : TRUE);
  EnableWindow(window_.control(kStopButton), listening ? TRUE : FALSE);
  repaint_label(label);
}

void Win32Ui::set_cloud_status(std::string_view text, Rgb colour) {
  HWND label = window_.control(kCloudStatusLabel);
  window_.set_label_colour(kCloudStatusLabel, RGB(colour.r, colour.g, colour.b));
  SetWindowTextW(label, wide(text).c_str());
  repaint_label(label);
}

void Win32Ui::set_login_button(std::string_view text) {
  SetWindowTextW(window_.control(kLoginButton), wide(text).c_str());
}

void Win32Ui::copy_to_clipboard(std::string_view text) { win::copy_to_clipboard(window_.handle(), text); }
void Win32Ui::shell_open(std::string_view target) { shell_.open(target); }
void Win32Ui::open_in_editor(const std::filesystem::path& file) { shell_.edit(file); }
void Win32Ui::open_in_explorer(const std::filesystem::path& folder) { shell_.explore(folder); }
void Win32Ui::bring_to_front() { win::bring_to_front(window_.handle()); }

void Win32Ui::show_main_window() {
  // SW_RESTORE brings a minimised window back to its normal size; SW_SHOW alone would leave it
  // minimised.
  ShowWindow(window_.handle(), SW_RESTORE);
  ShowWindow(window_.handle(), SW_SHOW);
}

void Win32Ui::hide_to_tray() {
  window_.tray().show_balloon(kProductTitle, "已最小化到托盘。双击显示。");
  // It belongs to the window; left alone it would stay on the desktop
  // without a taskbar button.
  stats_.close();
  ShowWindow(window_.handle(), SW_HIDE);
}

void Win32Ui::show_stats(const StatsReport& report) {
  // From the tray: the window it belongs to comes back first, so that the
  // two have a taskbar button, as they have when both are opened by hand.
  if (window_hidden()) show_main_window();
  if (const Status shown = stats_.show(window_.handle(), report); !shown) {
    notice(*this, shown.error(), DialogIcon::Warning);
  }
}

bool Win32Ui::window_hidden() const { return !IsWindowVisible(window_.handle()); }

void Win32Ui::show_tray_balloon(std::string_view title, std::string_view text) {
  window_.tray().show_balloon(title, text, BalloonIcon::Warning);
}

void Win32Ui::set_autostart_box(bool checked) {
  SendMessageW(window_.control(kAutostartBox), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Ui::program_exiting() {
  window_.tray().hide();
  // WM_QUIT goes to the queue of the calling thread, so this has to run on the thread of
  // run_message_loop(), which then returns 0.
  PostQuitMessage(0);
}

std::string Win32Ui::hint_line() { return "可直接将列表文件拖入窗口，右键获取列表地址，双击列表文件即可编辑。"; }

void Win32Ui::tick_done() { window_.log_panel().flush(); }

// On a serving thread: the window exists before any service starts, and
// posting is safe from any thread.
void Win32Ui::wake_for_traffic() {
  // With a null handle PostMessageW would post to the calling thread's own queue, where the window
  // would not see it.
  if (HWND window = window_.handle()) PostMessageW(window, kTickNowMessage, 0, 0);
}

void Win32Ui::log_inserted(const LogRun& run) {
  // Lines written outside a tick (by a command) show once the command is done.
  if (window_.log_panel().inserted(run) && window_.handle()) {
    PostMessageW(window_.handle(), kFlushLogMessage, 0, 0);
  }
}

void Win32Ui::log_pinned(std::size_t characters) { window_.log_panel().pinned(characters); }

}  // namespace qlws::win
