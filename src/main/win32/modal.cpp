/*
 * Keeps a stack of open dialogs, from which the owner of the next one is chosen, and pumps
 * messages for the innermost. A ModalScope must outlive its run_modal_loop() call, and scopes must
 * nest. The stack and the main window handle are plain globals without a lock.
 */
#include "main/win32/modal.hpp"

#include <algorithm>
#include <vector>

namespace qlws::win {

namespace {

HWND g_main_window = nullptr;
std::vector<HWND> g_open_dialogs;  // innermost last; window thread only

}  // namespace

void set_main_window(HWND window) { g_main_window = window; }
HWND main_window() { return g_main_window; }

HWND modal_owner() {
  for (auto it = g_open_dialogs.rbegin(); it != g_open_dialogs.rend(); ++it) {
    if (IsWindow(*it)) return *it;
  }
  return g_main_window && IsWindow(g_main_window) ? g_main_window : nullptr;
}

ModalScope::ModalScope(HWND dialog, HWND owner) : dialog_(dialog), owner_(owner) {
  if (owner_) {
    // An owner that was already disabled stays disabled when this scope ends.
    owner_was_enabled_ = IsWindowEnabled(owner_) != FALSE;
    EnableWindow(owner_, FALSE);
  }
  push(dialog_);
}

ModalScope::~ModalScope() {
  pop(dialog_);
  if (owner_ && IsWindow(owner_)) EnableWindow(owner_, owner_was_enabled_ ? TRUE : FALSE);
}

void ModalScope::push(HWND dialog) { g_open_dialogs.push_back(dialog); }

void ModalScope::pop(HWND dialog) {
  auto it = std::find(g_open_dialogs.rbegin(), g_open_dialogs.rend(), dialog);
  // A reverse iterator's base() lies one element further on, hence the std::next. An unknown
  // handle removes nothing.
  if (it != g_open_dialogs.rend()) g_open_dialogs.erase(std::next(it).base());
}

bool run_modal_loop(HWND dialog, const std::function<bool()>& done, bool keyboard_navigation) {
  MSG message{};
  while (!done() && IsWindow(dialog)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    // GetMessageW returns -1 on error, which a plain truth test would take for a message.
    if (got == -1) return false;
    if (keyboard_navigation && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

}  // namespace qlws::win
