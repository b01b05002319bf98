// Modal dialogs and their owner chain. Every dialog is modal to the innermost
// dialog that is open, else to the main window, so that a notice raised by a
// tick while another dialog is open leaves every window below it disabled.
// Closing a dialog puts its owner back in the state it was in before.
#pragma once

#include <windows.h>

#include <functional>

namespace qlws::win {

// The main window, the owner of the first dialog (null before it exists).
void set_main_window(HWND window);
HWND main_window();

// The window a new dialog is modal to: the innermost open dialog, else the
// main window, else none.
HWND modal_owner();

// One open dialog: disables its owner while it lives and registers the dialog
// as the owner of the next one; the destructor restores the owner's previous
// enabled state.
class ModalScope {
 public:
  ModalScope(HWND dialog, HWND owner);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // For a dialog whose window is known only after it was created (a task dialog).
  static void push(HWND dialog);
  static void pop(HWND dialog);

 private:
  HWND dialog_;
  HWND owner_;
  bool owner_was_enabled_ = false;
};

// Runs the thread's messages until `done()` holds, the dialog window is gone,
// or WM_QUIT arrives; a WM_QUIT is posted again for the outer loop, so that
// "退出" ends the program even while a dialog is open. With
// `keyboard_navigation`, messages are first offered to IsDialogMessageW of
// the dialog. Returns false when the loop ended for WM_QUIT or an error.
bool run_modal_loop(HWND dialog, const std::function<bool()>& done, bool keyboard_navigation);

}  // namespace qlws::win
