// The main window: created from the layout tables, its controls, label
// colours, refresh timer, notification-area icon and popup menus, and its
// window procedure. Once the dispatcher is bound, every message of the window
// and its controls goes to the App through the handlers in commands.cpp.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.hpp"
#include "main/app/app.hpp"
#include "main/win32/layout.hpp"
#include "main/win32/list_views.hpp"
#include "main/win32/log_panel.hpp"
#include "main/win32/program_icon.hpp"
#include "main/win32/tray.hpp"

namespace qlws::win {

// The main window's class; the watchdog finds the window it asks by it.
inline constexpr const wchar_t* kMainWindowClass = L"QuorloMainWindow";
// Asks a running first instance to show its window (posted by a second one).
UINT show_window_message();
// Asks the window to apply the log lines written since the last tick.
inline constexpr UINT kFlushLogMessage = WM_APP + 2;
// Asks for a tick before the timer's: a busy service filled its traffic batch.
inline constexpr UINT kTickNowMessage = WM_APP + 3;
inline constexpr UINT_PTR kRefreshTimer = 1;
inline constexpr UINT kRefreshInterval = 300;

class MainWindow {
 public:
  MainWindow() = default;
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The window class; once per process, before the first window.
  [[nodiscard]] static Status register_class();

  // The empty window, centred on its monitor with a 600 × 500 client area.
  [[nodiscard]] Status create_frame(std::string_view title);
  // The controls, the list views' columns, the timer (stopped), the tray
  // icon and the popup menus.
  [[nodiscard]] Status create_controls(std::uint16_t port, bool autostart_checked);
  // The dispatcher: from now on the window's events reach `app`; the timer starts.
  void bind(App& app);
  void unbind();
  void destroy();

  HWND handle() const { return window_; }
  HWND control(ControlId id) const { return GetDlgItem(window_, id); }
  LogPanel& log_panel() { return log_panel_; }
  TrayIcon& tray() { return tray_; }
  const PopupMenus& menus() const { return menus_; }
  bool bound() const { return app_ != nullptr; }

  void set_label_colour(ControlId label, COLORREF colour);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  static LRESULT CALLBACK log_panel_procedure(HWND panel, UINT message, WPARAM wparam, LPARAM lparam,
                                              UINT_PTR id, DWORD_PTR self) noexcept;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  bool on_colour_static(HDC dc, HWND label, LRESULT& brush) const;

  // The dispatcher (commands.cpp).
  void on_command(int id, int code);
  LRESULT on_notify(const NMHDR& header, LPARAM lparam);
  void on_tray_event(UINT event);
  void on_drop(HDROP drop);
  void on_list_right_click(int item);
  void on_site_right_click(int item);
  void on_list_double_click(int item);
  void on_site_double_click(int item);
  void open_link_at(POINT point);
  std::optional<std::size_t> row_of_click(HWND view, int item) const;

  HWND window_ = nullptr;
  App* app_ = nullptr;
  ProgramIcons icons_;
  LogPanel log_panel_;
  TrayIcon tray_;
  PopupMenus menus_;
  COLORREF status_colour_ = RGB(200, 30, 30);
  COLORREF cloud_colour_ = RGB(30, 110, 200);
};

}  // namespace qlws::win
