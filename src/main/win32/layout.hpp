// The main window as data: its size and style, every control with its class,
// styles, rectangle, text and font, in creation (and Tab) order. The window
// is built from this table (the list views' columns from the core's view
// tables, main/app/views/) and the tests read the created window back
// against them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <span>
#include <string>
#include <vector>

namespace qlws::win {

inline constexpr int kClientWidth = 600;
inline constexpr int kClientHeight = 500;
inline constexpr DWORD kMainWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD kMainWindowExStyle = WS_EX_ACCEPTFILES;
inline constexpr int kCreatedAt = 300;

enum ControlId : int {
  kPortLabel = 100,
  kPortBox,
  kStartButton,
  kStopButton,
  kStatusLabel,
  kCloudStatusLabel,
  kLoginButton,
  kListsButton,
  kSitesButton,
  kNewSiteButton,
  kListView,
  kSiteView,
  kLogPanel,
  kLinkLabel,
  kAutostartBox,
};

enum class FontRole { Ui, Link, System };

struct ControlSpec {
  ControlId id;
  const wchar_t* window_class;
  DWORD style;  // WS_CHILD is added to every control
  int x, y, width, height;
  std::string text;
  FontRole font;
};

// Every control of the main window, in creation order.
std::vector<ControlSpec> main_window_controls();

inline constexpr DWORD kListViewExStyle = LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT;

}  // namespace qlws::win
