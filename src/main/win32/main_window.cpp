#include "main/win32/main_window.hpp"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <string>

#include "common/product.hpp"
#include "main/win32/fonts.hpp"
#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr UINT_PTR kPortBoxSubclass = 1;
constexpr UINT_PTR kLogPanelSubclass = 2;
// Not in every SDK's headers: the message a drag between processes of
// different integrity levels carries.
constexpr UINT kCopyGlobalData = 0x0049;

// The port box is a multi-line box (for its centred text) that must still
// act as one line. A multi-line box asks the dialog manager for every key
// (DLGC_WANTALLKEYS), so Tab would stay in it and Esc would make it close
// its parent, the main window; this one asks for what a single-line box
// does, and Tab, Enter and Esc go to the dialog manager. Line breaks and
// tabs typed or pasted into it are dropped.
LRESULT port_box_message(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETDLGCODE) {
    return DefSubclassProc(box, message, wparam, lparam) & ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
  }
  if (message == WM_CHAR && (wparam == L'\r' || wparam == L'\n' || wparam == L'\t')) return 0;
  if (message == WM_PASTE) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(box)) return 0;
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = chars;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    std::erase_if(text, [](wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\t'; });
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  return DefSubclassProc(box, message, wparam, lparam);
}

LRESULT CALLBACK port_box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                    DWORD_PTR) noexcept {
  try {
    return port_box_message(box, message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind through the system's code (a paste too large to copy).
    return DefSubclassProc(box, message, wparam, lparam);
  }
}

HFONT font_for(FontRole role) {
  switch (role) {
    case FontRole::Ui: return fonts().ui;
    case FontRole::Link: return fonts().link;
    case FontRole::System: break;
  }
  return nullptr;
}

}  // namespace

UINT show_window_message() {
  static const UINT message = RegisterWindowMessageW(L"Quorlo列表网站服务器-显示主窗口");
  return message;
}

MainWindow::~MainWindow() { destroy(); }

Status MainWindow::register_class() {
  return register_window_class(kMainWindowClass, &MainWindow::procedure, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
}

Status MainWindow::create_frame(std::string_view title) {
  icons_ = load_program_icons();
  RECT outer{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, kMainWindowStyle, FALSE, kMainWindowExStyle);
  window_ = CreateWindowExW(kMainWindowExStyle, kMainWindowClass, wide(title).c_str(), kMainWindowStyle, kCreatedAt,
                            kCreatedAt, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (!window_) return last_error("无法创建主窗口");
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons_.small_icon));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons_.large_icon));

  // Centred on the whole monitor, then the frame sized for the client area.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window_, nullptr, area.left + (area.right - area.left - kClientWidth) / 2,
                 area.top + (area.bottom - area.top - kClientHeight) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)) & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  SetWindowLongPtrW(window_, GWL_STYLE, style);
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE);

  // An elevated program still takes these from the shell and from Explorer.
  for (UINT message : {TrayIcon::taskbar_created_message(), show_window_message(), static_cast<UINT>(WM_DROPFILES),
                       static_cast<UINT>(WM_COPYDATA), kCopyGlobalData}) {
    ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr);
  }
  set_main_window(window_);
  bring_to_front(window_);
  return {};
}

Status MainWindow::create_controls(std::uint16_t port, bool autostart_checked) {
  for (const ControlSpec& spec : main_window_controls()) {
    std::string text = spec.id == kPortBox ? std::to_string(port) : spec.text;
    HWND control = CreateWindowExW(0, spec.window_class, wide(text).c_str(), WS_CHILD | spec.style, spec.x, spec.y,
                                   spec.width, spec.height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control) return last_error("无法创建控件");
    set_font(control, font_for(spec.font));
  }
  SetWindowSubclass(control(kPortBox), port_box_procedure, kPortBoxSubclass, 0);
  SetWindowSubclass(control(kLogPanel), &MainWindow::log_panel_procedure, kLogPanelSubclass,
                    reinterpret_cast<DWORD_PTR>(this));
  add_columns(control(kListView), view_headings(ViewMode::Lists));
  add_columns(control(kSiteView), view_headings(ViewMode::Sites));
  log_panel_.attach(control(kLogPanel));
  SendMessageW(control(kAutostartBox), BM_SETCHECK, autostart_checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!menus_.create()) return last_error("无法创建菜单");
  tray_.add(window_, icons_.small_icon, kProductTitle);  // retried on the ticks when the shell is not up yet
  center_text_vertically(control(kPortBox));
  return {};
}

void MainWindow::bind(App& app) {
  app_ = &app;
  SetTimer(window_, kRefreshTimer, kRefreshInterval, nullptr);
}

void MainWindow::unbind() {
  if (window_) KillTimer(window_, kRefreshTimer);
  app_ = nullptr;
}

void MainWindow::destroy() {
  unbind();
  tray_.remove();
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (main_window() == window_) set_main_window(nullptr);
  window_ = nullptr;
  destroy_program_icons(icons_);
}

void MainWindow::set_label_colour(ControlId label, COLORREF colour) {
  if (label == kStatusLabel) status_colour_ = colour;
  if (label == kCloudStatusLabel) cloud_colour_ = colour;
}

bool MainWindow::on_colour_static(HDC dc, HWND label, LRESULT& brush) const {
  COLORREF colour = 0;
  switch (GetDlgCtrlID(label)) {
    case kStatusLabel: colour = status_colour_; break;
    case kCloudStatusLabel: colour = cloud_colour_; break;
    case kLinkLabel: colour = RGB(30, 110, 200); break;
    default: return false;
  }
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  brush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  return true;
}

// A click in the log panel: the rich edit does not tell its parent about a
// released button reliably, so the panel's own messages are watched. The
// message carries where the button was released.
LRESULT CALLBACK MainWindow::log_panel_procedure(HWND panel, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                                 DWORD_PTR self) noexcept {
  if (message == WM_LBUTTONUP) {
    auto* window = reinterpret_cast<MainWindow*>(self);
    try {
      if (window->app_) window->open_link_at({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    } catch (...) {
      // Nothing may unwind through the system's code.
    }
  }
  return DefSubclassProc(panel, message, wparam, lparam);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || !self->window_) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->on_message(message, wparam, lparam);
  } catch (...) {
    // Nothing may unwind through the system's code. The failed handler is
    // reported in the log and the message gets the default handling.
    if (self->app_) self->app_->log().append(LogLevel::Warning, "界面处理出错");
    return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT MainWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CTLCOLORSTATIC) {
    LRESULT brush = 0;
    if (on_colour_static(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam), brush)) return brush;
    return DefWindowProcW(window_, message, wparam, lparam);
  }
  if (message == kFlushLogMessage) {
    log_panel_.flush();
    return 0;
  }
  if (message == TrayIcon::taskbar_created_message() && message != 0) {
    tray_.add_again();
    return 0;
  }
  if (message == show_window_message() && message != 0) {
    if (app_) {
      app_->show_main_window();
    } else {
      bring_to_front(window_);
    }
    return 0;
  }
  if (!app_) {
    // Before the dispatcher is bound the window only draws; closing it then
    // is refused.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window_, message, wparam, lparam);
  }
  switch (message) {
    case WM_COMMAND:
      on_command(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return on_notify(*reinterpret_cast<const NMHDR*>(lparam), lparam);
    case WM_TIMER:
      if (wparam != kRefreshTimer) break;
      app_->tick();
      if (!tray_.added()) tray_.add_again();
      return 0;
    case kTickNowMessage:
      app_->tick();
      return 0;
    case WM_DROPFILES:
      on_drop(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) app_->hide_to_tray();
      break;
    case WM_CLOSE:
      if (app_->on_close_requested()) break;  // the exit has begun: let it close
      return 0;
    case WM_ENDSESSION:
      // The session ends (shut-down, log-off) and this process with it once
      // the message returns: the exit runs now, so that the services stop
      // and the visits counted since the last save reach config.json.
      if (wparam) app_->exit_program();
      return 0;
    case kTrayMessage:
      on_tray_event(LOWORD(lparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace qlws::win
