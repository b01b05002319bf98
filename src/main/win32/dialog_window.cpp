#include "main/win32/dialog_window.hpp"

#include "main/win32/fonts.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr const wchar_t* kClassName = L"QuorloDialogWindow";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;

}  // namespace

HWND DialogWindow::create(HWND owner, std::string_view title, int client_width, int client_height) {
  if (!register_window_class(kClassName, &DialogWindow::procedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
    return nullptr;
  }
  RECT outer{0, 0, client_width, client_height};
  AdjustWindowRectEx(&outer, kStyle, FALSE, 0);
  window_ = CreateWindowExW(0, kClassName, wide(title).c_str(), kStyle, 300, 300, outer.right - outer.left,
                            outer.bottom - outer.top, owner, nullptr, GetModuleHandleW(nullptr), this);
  return window_;
}

HWND DialogWindow::add_control(const wchar_t* window_class, DWORD style, int x, int y, int width, int height,
                               std::string_view text, int id) {
  HWND control = CreateWindowExW(0, window_class, wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
                                 height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  set_font(control, fonts().default_font);
  return control;
}

LRESULT CALLBACK DialogWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* dialog = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // `dialog` was read before this, so the object still gets this last message.
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  if (dialog && message != WM_NCCREATE) {
    try {
      LRESULT result = 0;
      if (dialog->on_message(message, wparam, lparam, result)) return result;
    } catch (...) {
      // Nothing may unwind through the system's code; the message is left
      // to the default handling.
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace qlws::win
