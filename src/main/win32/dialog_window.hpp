// What the two hand-built dialogs share: a window class whose procedure hands
// every message to the dialog object stored with the window, and creating a
// dialog window of a given client size with controls in the default font.
#pragma once

#include <windows.h>

#include <string_view>

namespace qlws::win {

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  // A message for the dialog window; return true when it was handled, with
  // `result` set.
  virtual bool on_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) = 0;

  // Creates the hidden dialog window with this client size and title, owned
  // by `owner`; nullptr on failure.
  HWND create(HWND owner, std::string_view title, int client_width, int client_height);
  // A child control in the default font; nullptr on failure.
  HWND add_control(const wchar_t* window_class, DWORD style, int x, int y, int width, int height,
                   std::string_view text, int id);

  HWND window() const { return window_; }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  HWND window_ = nullptr;
};

inline constexpr int kOkId = IDOK;
inline constexpr int kCancelId = IDCANCEL;

}  // namespace qlws::win
