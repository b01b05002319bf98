// The cloud login dialog: user name and password, "登录" and "取消", and the
// two links to the maker's account pages. Unlike the text dialog it has
// keyboard navigation, and the user-name box has the focus when it opens.
#include "common/text/whitespace.hpp"
#include "common/product.hpp"
#include "main/win32/dialog_window.hpp"
#include "main/win32/dialogs.hpp"
#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr int kUserBoxId = 10;
constexpr int kPasswordBoxId = 11;
constexpr int kRegisterLinkId = 12;
constexpr int kForgotLinkId = 13;
constexpr COLORREF kLinkColour = RGB(30, 110, 200);

// One login attempt. Message handlers call end(), which fills `result` and sets `done`;
// ask_login() polls `done` between messages and reads `result` once its loop has stopped.
class LoginDialog final : public DialogWindow {
 public:
  bool done = false;
  std::optional<LoginInput> result;
  HWND user_box = nullptr;
  HWND password_box = nullptr;
  HWND links[2] = {nullptr, nullptr};

  bool on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& out) override {
    if (message == WM_CLOSE) {
      end(std::nullopt);
      out = 0;
      return true;
    }
    // A static control asks its parent for colours before it paints, with its own handle in lparam
    // and its device context in wparam. The returned brush fills the background; it is a system
    // brush, so it must not be deleted. Plain labels fall through to the `return false` below.
    if (message == WM_CTLCOLORSTATIC && is_link(reinterpret_cast<HWND>(lparam))) {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, kLinkColour);
      SetBkMode(dc, TRANSPARENT);
      out = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    if (message != WM_COMMAND) return false;
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    if (id == kOkId && code == BN_CLICKED) {
      submit();
    } else if (id == kCancelId && code == BN_CLICKED) {
      end(std::nullopt);
    } else if (id == kRegisterLinkId && code == STN_CLICKED) {
      shell_open(maker_site_base() + "/?modal=register#modal=register");
    } else if (id == kForgotLinkId && code == STN_CLICKED) {
      shell_open(maker_site_base() + "/?modal=forgot#modal=forgot");
    } else {
      return false;
    }
    out = 0;
    return true;
  }

 private:
  // The null test matters while build() runs: `links` still holds nulls then, and a null control
  // would compare equal to them.
  bool is_link(HWND control) const { return control && (control == links[0] || control == links[1]); }

  // Only the user name is trimmed: "  bob " is sent as "bob", while spaces in the password are
  // kept. A user name made of blanks alone becomes empty and is refused.
  void submit() {
    LoginInput input{trimmed(window_text(user_box)), window_text(password_box)};
    if (input.username.empty() || input.password.empty()) {
      TaskDialog notice;
      notice.title = "云端登录";
      notice.content = "请输入用户名和密码";
      notice.buttons = {{1, "确定"}};
      // Returning without end() leaves `done` false, so the dialog stays open with what was typed.
      win::show_task_dialog(window(), notice);
      return;
    }
    end(std::move(input));
  }

  // Hides the window instead of destroying it: ask_login() still has to re-enable the owner first,
  // and destroys the window itself.
  void end(std::optional<LoginInput> input) {
    result = std::move(input);
    done = true;
    ShowWindow(window(), SW_HIDE);
  }
};

HFONT make_link_font() {
  // The negative height asks for 16 units of character height, not of cell height; the single TRUE
  // is the underline.
  return CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, VARIABLE_PITCH, L"Microsoft YaHei UI");
}

// Stops at the first control that fails and destroys nothing; the caller destroys the window, and
// the controls made so far go with it. The order of creation is also the Tab order.
bool build(LoginDialog& dialog, std::string_view username, HFONT link_font) {
  constexpr DWORD kLabel = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
  constexpr DWORD kBox = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  // Without SS_NOTIFY a static control sends no STN_CLICKED, and the links would not react.
  constexpr DWORD kLink = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_NOTIFY;
  if (!dialog.add_control(L"STATIC", kLabel, 24, 20, 252, 22, "官网账号", -1)) return false;
  dialog.user_box = dialog.add_control(L"EDIT", kBox, 24, 46, 252, 28, username, kUserBoxId);
  if (!dialog.user_box || !dialog.add_control(L"STATIC", kLabel, 24, 88, 252, 22, "密码", -1)) return false;
  dialog.password_box = dialog.add_control(L"EDIT", kBox | ES_PASSWORD, 24, 114, 252, 28, "", kPasswordBoxId);
  if (!dialog.password_box) return false;
  SendMessageW(dialog.password_box, EM_SETPASSWORDCHAR, L'*', 0);
  if (!dialog.add_control(L"STATIC", kLabel, 24, 156, 252, 22, "与栎帆全系工具同账号", -1) ||
      !dialog.add_control(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, 24, 196, 252, 34, "登录", kOkId) ||
      !dialog.add_control(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 24, 240, 252, 30, "取消", kCancelId)) {
    return false;
  }
  dialog.links[0] = dialog.add_control(L"STATIC", kLink, 40, 290, 90, 22, "注册账号", kRegisterLinkId);
  dialog.links[1] = dialog.add_control(L"STATIC", kLink, 170, 290, 90, 22, "找回密码", kForgotLinkId);
  if (!dialog.links[0] || !dialog.links[1]) return false;
  for (HWND link : dialog.links) {
    if (link_font) SendMessageW(link, WM_SETFONT, reinterpret_cast<WPARAM>(link_font), TRUE);
  }
  return true;
}

}  // namespace

// Gives nullopt for a cancel, for a window that could not be built and for a loop that ended
// before `done` was set.
std::optional<LoginInput> ask_login(HWND owner, std::string_view username) {
  LoginDialog dialog;
  HWND window = dialog.create(owner, "云端登录", 300, 340);
  if (!window) return std::nullopt;
  HFONT link_font = make_link_font();
  if (!build(dialog, username, link_font)) {
    DestroyWindow(window);
    if (link_font) DeleteObject(link_font);
    return std::nullopt;
  }
  center_over(window, owner);
  ShowWindow(window, SW_SHOW);
  SetFocus(dialog.user_box);
  {
    // The inner block ends the scope before DestroyWindow below, so the owner is enabled again by
    // the time the dialog goes and can take the activation.
    ModalScope modal(window, owner);
    run_modal_loop(window, [&] { return dialog.done; }, true);
  }
  if (owner && IsWindowVisible(owner)) bring_to_front(owner);
  if (IsWindow(window)) DestroyWindow(window);
  // Deleted last, because the link controls use the font without owning it.
  if (link_font) DeleteObject(link_font);
  return dialog.done ? dialog.result : std::nullopt;
}

}  // namespace qlws::win
