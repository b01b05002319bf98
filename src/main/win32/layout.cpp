#include "main/win32/layout.hpp"

#include <windows.h>
#include <richedit.h>

#include <array>

#include "common/product.hpp"

namespace qlws::win {

namespace {

// Labels: text as written (an "&" shows as itself), vertically centred.
constexpr DWORD kLabel = WS_VISIBLE | SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
constexpr DWORD kListViewStyle = WS_TABSTOP | LVS_REPORT;

}  // namespace

std::vector<ControlSpec> main_window_controls() {
  return {
      {kPortLabel, L"STATIC", kLabel | SS_LEFT, 10, 12, 52, 22, "监听端口", FontRole::Ui},
      // A multi-line box, the only kind whose formatting rectangle can be set,
      // so that its one line of text sits in the middle of the box; line
      // breaks are kept out of it (see main_window.cpp).
      {kPortBox, L"EDIT", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_MULTILINE, 64, 11, 58, 23, "",
       FontRole::Ui},
      {kStartButton, L"BUTTON", kButton, 130, 9, 50, 26, "启动", FontRole::Ui},
      {kStopButton, L"BUTTON", kButton | WS_DISABLED, 186, 9, 50, 26, "停止", FontRole::Ui},
      {kStatusLabel, L"STATIC", kLabel | SS_LEFT, 242, 12, 90, 22, "● 已停止", FontRole::Ui},
      {kCloudStatusLabel, L"STATIC", kLabel | SS_RIGHT, 342, 12, 184, 22, "", FontRole::Ui},
      {kLoginButton, L"BUTTON", kButton, 534, 9, 56, 26, "登录", FontRole::Ui},
      {kListsButton, L"BUTTON", kButton, 10, 44, 52, 24, "列表", FontRole::Ui},
      {kSitesButton, L"BUTTON", kButton, 66, 44, 52, 24, "网页", FontRole::Ui},
      {kNewSiteButton, L"BUTTON", kButton | WS_DISABLED, 502, 44, 88, 24, "新建站点", FontRole::Ui},
      {kListView, WC_LISTVIEWW, WS_VISIBLE | kListViewStyle, 10, 70, 580, 192, "", FontRole::System},
      {kSiteView, WC_LISTVIEWW, kListViewStyle, 10, 70, 580, 192, "", FontRole::System},
      {kLogPanel, MSFTEDIT_CLASS,
       WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 10, 270, 580,
       200, "", FontRole::Ui},
      // SS_NOTIFY: a static control reports clicks only with it.
      {kLinkLabel, L"STATIC", kLabel | SS_LEFT | SS_NOTIFY, 10, 474, 210, 22,
       "栎帆开区助手 " + maker_site_display_name(), FontRole::Link},
      {kAutostartBox, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY, 442, 474, 148, 22,
       "开机自启&&闪退保活", FontRole::Ui},
  };
}

}  // namespace qlws::win
