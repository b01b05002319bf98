// The text input dialog: a prompt, one line of text, "确定" and "取消". It has
// no keyboard navigation and sets no focus; an empty answer is a cancel.
#include "common/text/whitespace.hpp"
#include "main/win32/dialog_window.hpp"
#include "main/win32/dialogs.hpp"
#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"
#include "main/win32/window_helpers.hpp"

namespace qlws::win {

namespace {

constexpr int kTextBoxId = 10;

// The window of one ask_text() call. The modal loop polls done, and result stays empty for each
// way out except "确定" with text in the box.
class TextDialog final : public DialogWindow {
 public:
  bool done = false;
  std::optional<std::string> result;
  HWND text_box = nullptr;

  bool on_message(UINT message, WPARAM wparam, LPARAM, LRESULT& out) override {
    if (message == WM_CLOSE) {  // the close box: refused, the dialog ends with nothing
      end(std::nullopt);
      out = 0;
      return true;
    }
    // Other messages and notifications, such as those of the edit box, are reported as not
    // handled.
    if (message != WM_COMMAND || HIWORD(wparam) != BN_CLICKED) return false;
    if (LOWORD(wparam) == kOkId) {
      std::string typed = trimmed(window_text(text_box));
      // Text that is empty after trimmed() ends the dialog just as "取消" does.
      end(typed.empty() ? std::nullopt : std::optional<std::string>(std::move(typed)));
    } else if (LOWORD(wparam) == kCancelId) {
      end(std::nullopt);
    } else {
      return false;
    }
    out = 0;
    return true;
  }

 private:
  void end(std::optional<std::string> answer) {
    result = std::move(answer);
    done = true;
    // The window is only hidden here. It still exists while its own message is being handled, and
    // ask_text() destroys it after the loop has seen done.
    ShowWindow(window(), SW_HIDE);
  }
};

}  // namespace

std::optional<std::string> ask_text(HWND owner, std::string_view title, std::string_view prompt,
                                    std::string_view initial) {
  TextDialog dialog;
  HWND window = dialog.create(owner, title, 360, 140);
  if (!window) return std::nullopt;
  const DWORD label = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
  // The chain stops at the first control that cannot be made, so one test covers them all.
  // text_box must be set here because on_message() reads it on "确定".
  const bool made = dialog.add_control(L"STATIC", label, 16, 16, 320, 22, prompt, -1) &&
                    (dialog.text_box = dialog.add_control(L"EDIT", WS_BORDER | ES_AUTOHSCROLL, 16, 46, 320, 26,
                                                          initial, kTextBoxId)) &&
                    dialog.add_control(L"BUTTON", BS_PUSHBUTTON, 170, 90, 80, 28, "确定", kOkId) &&
                    dialog.add_control(L"BUTTON", BS_PUSHBUTTON, 256, 90, 80, 28, "取消", kCancelId);
  if (!made) {
    DestroyWindow(window);
    return std::nullopt;
  }
  center_over(window, owner);
  ShowWindow(window, SW_SHOW);
  {
    ModalScope modal(window, owner);
    run_modal_loop(window, [&] { return dialog.done; }, false);
  }
  // An owner that is not visible is left as it is and not brought up by the end of the dialog.
  if (owner && IsWindowVisible(owner)) bring_to_front(owner);
  // The window has to go before the local dialog object, which handles its messages, leaves scope.
  // It may already be gone if the loop ended another way.
  if (IsWindow(window)) DestroyWindow(window);
  return dialog.done ? dialog.result : std::nullopt;
}

}  // namespace qlws::win
