// The main window as built: its frame, every control (class, styles,
// rectangle, text, font) in Tab order, the list views' columns and the popup
// menus, read back from the real window.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "common/product.hpp"
#include "window/win32/window_fixture.hpp"

namespace qlws::test {
namespace {

using win::ControlId;

// One row of the expected layout. The position of a row in the table matters too: the test walks
// the window's children alongside the rows, so moving a row changes the Tab order it asks for.
struct Expected {
  ControlId id;
  const wchar_t* window_class;
  DWORD style;  // every bit must be set
  RECT rect;    // left, top, right, bottom in client coordinates
  std::string text;
};

// SS_NOPREFIX keeps an ampersand in a label as a plain character, and SS_CENTERIMAGE centres its
// single line vertically.
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY;

// Turns a place and a size into the edges a RECT holds: at(10, 12, 52, 22) gives {10, 12, 62, 34}.
RECT at(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

// The zeroed buffer makes a failed call read as an empty name, which matches no expected class.
std::string class_of(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return win::narrow(name);
}

TEST_F(WindowTest, FrameIsAFixedSixHundredByFiveHundredWindow) {
  start();
  RECT client{};
  // The client area is measured, not the window, because the thickness of the frame and caption
  // depends on the system's theme.
  GetClientRect(main(), &client);
  EXPECT_EQ(client.right - client.left, 600);
  EXPECT_EQ(client.bottom - client.top, 500);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(main(), GWL_STYLE));
  // WS_CAPTION is two bits (WS_BORDER and WS_DLGFRAME), so the masked value is compared in full; a
  // nonzero test would pass with one of them.
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  // Without a sizing frame or a maximize box the user has no border or button to resize the window
  // with.
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_TRUE(GetWindowLongPtrW(main(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(win::window_text(main()), "Quorlo列表/网站服务器 V1.9");
  // WM_GETICON answers with an icon set on the window itself; by default it returns 0 when there
  // is just the class icon.
  EXPECT_TRUE(SendMessageW(main(), WM_GETICON, ICON_SMALL, 0));
  EXPECT_TRUE(SendMessageW(main(), WM_GETICON, ICON_BIG, 0));
}

TEST_F(WindowTest, ControlsInTabOrderWithClassStylesPlaceAndText) {
  AppConfig config;
  // A free port lets the service really listen, which the disabled start button and the status
  // text below depend on.
  config.port = free_service_port();
  start(config);
  const std::string port = std::to_string(config.port);
  // Texts are the raw captions: the check box holds a doubled ampersand, which is drawn as one.
  const std::vector<Expected> expected = {
      {win::kPortLabel, L"Static", kLabel, at(10, 12, 52, 22), "监听端口"},
      {win::kPortBox, L"Edit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, at(64, 11, 58, 23),
       port},
      {win::kStartButton, L"Button", kButton | WS_DISABLED, at(130, 9, 50, 26), "启动"},  // listening now
      {win::kStopButton, L"Button", kButton, at(186, 9, 50, 26), "停止"},
      {win::kStatusLabel, L"Static", kLabel, at(242, 12, 90, 22), "● 监听中"},
      {win::kCloudStatusLabel, L"Static", kLabel | SS_RIGHT, at(342, 12, 184, 22), "登录后可用云端"},
      {win::kLoginButton, L"Button", kButton, at(534, 9, 56, 26), "登录"},
      {win::kListsButton, L"Button", kButton, at(10, 44, 52, 24), "列表"},
      {win::kSitesButton, L"Button", kButton, at(66, 44, 52, 24), "网页"},
      {win::kNewSiteButton, L"Button", kButton | WS_DISABLED, at(502, 44, 88, 24), "新建站点"},
      {win::kListView, L"SysListView32", WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, at(10, 70, 580, 192), ""},
      {win::kSiteView, L"SysListView32", WS_CHILD | WS_TABSTOP | LVS_REPORT, at(10, 70, 580, 192), ""},
      {win::kLogPanel, L"RICHEDIT50W",
       WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
       at(10, 270, 580, 200), ""},
      {win::kLinkLabel, L"Static", kLabel | SS_NOTIFY, at(10, 474, 210, 22), "栎帆开区助手 " + maker_site_display_name()},
      {win::kAutostartBox, L"Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_NOTIFY,
       at(442, 474, 148, 22), "开机自启&&闪退保活"},
  };
  // GW_CHILD gives the first child in Z order and GW_HWNDNEXT the one after it, the same order the
  // Tab key follows.
  HWND child = GetWindow(main(), GW_CHILD);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    // Fatal on a mismatch, since the checks after it would compare this row with another control
    // or with null.
    ASSERT_EQ(child, control(e.id)) << "creation (Tab) order";
    // Window class names ignore case, so a control reporting "STATIC" still matches "Static".
    EXPECT_EQ(lstrcmpiW(win::wide(class_of(child)).c_str(), e.window_class), 0) << class_of(child);
    auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    // An edit control given WS_BORDER drops it from its style and draws the
    // border itself; the rich edit shows its scroll bar (and WS_VSCROLL)
    // only when there is more text than fits.
    if (e.id == win::kPortBox) style |= WS_BORDER;
    if (e.id == win::kLogPanel) style |= WS_VSCROLL;
    // This accepts extra bits, so the next two checks compare visibility and the disabled state
    // both ways: a site view that showed at the start would pass here but fail there.
    EXPECT_EQ(style & e.style, e.style);
    EXPECT_EQ((style & WS_VISIBLE) != 0, (e.style & WS_VISIBLE) != 0);
    EXPECT_EQ((style & WS_DISABLED) != 0, (e.style & WS_DISABLED) != 0);
    RECT rect{};
    GetWindowRect(child, &rect);
    // GetWindowRect answers in screen coordinates. The RECT is passed as two points, its corners,
    // to bring both into the client coordinates of the table.
    MapWindowPoints(nullptr, main(), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, e.rect.left);
    EXPECT_EQ(rect.top, e.rect.top);
    EXPECT_EQ(rect.right, e.rect.right);
    EXPECT_EQ(rect.bottom, e.rect.bottom);
    // The log already holds start-up lines stamped with the time, so its text can't be fixed in
    // the table.
    if (e.id != win::kLogPanel) {
      EXPECT_EQ(win::window_text(child), e.text);
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "no other control";
}

TEST_F(WindowTest, FontsOfTheControls) {
  start();
  // A control that reports no font leaves the structure zeroed, so its height of 0 fails the
  // checks for -12.
  auto font_of = [&](ControlId id) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(control(id), WM_GETFONT, 0, 0));
    if (handle) GetObjectW(handle, sizeof font, &font);
    return font;
  };
  for (ControlId id : {win::kPortLabel, win::kPortBox, win::kStartButton, win::kStatusLabel, win::kAutostartBox}) {
    const LOGFONTW font = font_of(id);
    // A negative height is that of the characters without internal leading, in pixels.
    EXPECT_EQ(font.lfHeight, -12) << id;
    EXPECT_STREQ(font.lfFaceName, L"Microsoft YaHei UI") << id;
    EXPECT_FALSE(font.lfUnderline) << id;
  }
  const LOGFONTW link = font_of(win::kLinkLabel);
  EXPECT_EQ(link.lfHeight, -12);
  EXPECT_TRUE(link.lfUnderline);
  // The rich edit takes the font as its default character format (9 points
  // are 12 pixels at 96 DPI).
  CHARFORMAT2W format{};
  // The rich edit tells the versions of this structure apart by its size, so it must be set before
  // the message is sent.
  format.cbSize = sizeof format;
  SendMessageW(control(win::kLogPanel), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_STREQ(format.szFaceName, L"Microsoft YaHei UI");
  // In twips, twenty to a point: 180 / 20 = 9 points.
  EXPECT_EQ(format.yHeight, 180);
  // The list views keep the system's list-view font.
  const LOGFONTW lists = font_of(win::kListView);
  const LOGFONTW sites = font_of(win::kSiteView);
  EXPECT_STREQ(lists.lfFaceName, sites.lfFaceName);
  EXPECT_STRNE(lists.lfFaceName, L"Microsoft YaHei UI");
}

TEST_F(WindowTest, ListViewColumnsAndStyles) {
  start();
  struct Column {
    std::string header;
    int width;
  };
  // Asks for columns 0, 1, 2 and so on until the view refuses an index, so a surplus column shows
  // up in the count as well as a lacking one.
  auto columns_of = [](HWND view) {
    std::vector<Column> columns;
    for (int i = 0;; ++i) {
      wchar_t text[64] = {};
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH;
      column.pszText = text;
      column.cchTextMax = 64;
      if (!SendMessageW(view, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column))) break;
      columns.push_back({win::narrow(text), column.cx});
    }
    return columns;
  };
  // The widths of each view add up to 580, the width of the control: 100 + 140 + 150 + 60 + 70 +
  // 60 here, 160 + 70 + 90 + 130 + 70 + 60 for the sites.
  const std::vector<std::pair<std::string, int>> lists = {{"类别", 100}, {"列表文件", 140}, {"修改时间", 150},
                                                          {"大小", 60},   {"访问次数", 70}, {"云端", 60}};
  const std::vector<std::pair<std::string, int>> sites = {{"站点", 160}, {"端口", 70}, {"状态", 90},
                                                          {"入口", 130}, {"访问", 70}, {"启用", 60}};
  for (const auto& [view, want] : {std::pair{win::kListView, lists}, std::pair{win::kSiteView, sites}}) {
    const auto got = columns_of(control(view));
    // Fatal, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].header, want[i].first);
      EXPECT_EQ(got[i].width, want[i].second);
    }
    // List-view extended styles are kept by the control and read with its own message; GWL_EXSTYLE
    // doesn't hold them.
    const auto extended = SendMessageW(control(view), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ(extended & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  }
}

TEST_F(WindowTest, PopupMenus) {
  start();
  // Reads a menu by position, so order counts and a separator would appear as an empty text. An
  // invalid handle gives a count of -1 and thus an empty list, which the comparisons reject.
  auto items = [](HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      wchar_t text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      // Checked on the menus as built, before one is opened: no item starts greyed or ticked.
      EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), 0u);
      texts.push_back(win::narrow(text));
    }
    return texts;
  };
  const auto& menus = program_->window().menus();
  using Texts = std::vector<std::string>;
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(items(menus.handle(PopupMenu::Tray)), (Texts{"显示主窗口", "访问统计", "检查更新", "退出"}));
  EXPECT_EQ(items(menus.handle(PopupMenu::List)),
            (Texts{"复制本地列表地址", "复制云端列表地址", "删除", "编辑", "重命名", "复制到列表目录", "访问统计"}));
  EXPECT_EQ(items(menus.handle(PopupMenu::CloudList)), (Texts{"复制云端列表地址", "下载到本地", "删除云端"}));
  EXPECT_EQ(items(menus.handle(PopupMenu::Site)),
            (Texts{"复制站点地址", "设置端口", "打开站点目录", "启用或停用", "删除站点", "访问统计"}));
}

TEST_F(WindowTest, PortTextSitsInTheMiddleOfItsBox) {
  start();
  RECT format{};
  // The formatting rectangle is where the control lays out its text, in its own client coordinates
  // like the rectangle it is compared with below.
  SendMessageW(control(win::kPortBox), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  RECT client{};
  GetClientRect(control(win::kPortBox), &client);
  const int above = format.top - client.top;
  const int below = client.bottom - format.bottom;
  EXPECT_GT(above, 0);
  // An odd number of spare pixels can't be halved: 5 split as 2 and 3 still counts as centred.
  EXPECT_LE(std::abs(above - below), 1);
  // One line only: a typed line break is dropped.
  SendMessageW(control(win::kPortBox), WM_CHAR, L'\r', 0);
  // SendMessageW returns once the control has handled the key, so the text can be read at once. A
  // break in an edit control is stored as CR LF, which the search for the line feed finds.
  EXPECT_EQ(text(win::kPortBox).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace qlws::test
