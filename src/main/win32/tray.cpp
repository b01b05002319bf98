/*
 * Keeps one notification-area icon, which the shell knows by its owner window and the id 0 that
 * base() fills in. add() stores owner, icon and tip, so that add_again() can register the same
 * icon with a new taskbar. hidden_ blocks this after hide() or withdraw() until restore() clears
 * it.
 */
#include "main/win32/tray.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "main/win32/wide.hpp"
#include "platform/tray_promotion.hpp"

namespace qlws::win {

namespace {

// Copies `text` into a fixed field, cut to what the field holds.
template <std::size_t N>
void copy_field(wchar_t (&field)[N], std::wstring_view text) {
  // One place is kept for the terminator: "abcdef" in a field of 4 becomes "abc".
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, field);
  field[n] = L'\0';
}

}  // namespace

UINT TrayIcon::taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

NOTIFYICONDATAW TrayIcon::base() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = 0;
  return data;
}

bool TrayIcon::add(HWND owner, HICON icon, std::string_view tip) {
  owner_ = owner;
  icon_ = icon;
  tip_ = wide(tip);
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP | NIF_STATE;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon_;
  copy_field(data.szTip, tip_);
  data.dwState = 0;
  data.dwStateMask = NIS_HIDDEN;
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (added_) {
    // The version belongs to the registration, so it is set after each successful add; it decides
    // how the shell packs the parameters of kTrayMessage.
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
    // Once per object: adding the icon again for a new taskbar does not repeat it.
    if (!promoted_) {
      promoted_ = true;
      promote_tray_icon();
    }
  }
  return added_;
}

void TrayIcon::add_again() {
  if (!owner_ || hidden_) return;
  if (added_) {
    // The old registration died with the old taskbar.
    NOTIFYICONDATAW data = base();
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
  }
  add(owner_, icon_, narrow(tip_));
}

void TrayIcon::show_balloon(std::string_view title, std::string_view text, BalloonIcon icon) {
  if (!owner_) return;
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = icon == BalloonIcon::Warning ? NIIF_WARNING : NIIF_INFO;
  copy_field(data.szInfoTitle, wide(title));
  copy_field(data.szInfo, wide(text));
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

// The registration stays with the shell, and only its state changes.
void TrayIcon::hide() {
  if (!owner_) return;
  hidden_ = true;
  NOTIFYICONDATAW data = base();
  data.uFlags = NIF_STATE;
  data.dwState = NIS_HIDDEN;
  data.dwStateMask = NIS_HIDDEN;
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

// Unlike hide(), this deletes the registration, but owner_, icon_ and tip_ stay for restore().
void TrayIcon::withdraw() {
  if (!owner_) return;
  hidden_ = true;
  NOTIFYICONDATAW data = base();
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

void TrayIcon::restore() {
  // Cleared first, or add_again() would return at once.
  hidden_ = false;
  add_again();
}

void TrayIcon::remove() {
  if (!owner_) return;
  NOTIFYICONDATAW data = base();
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
  // Without an owner, the later calls return early until add() sets one again.
  owner_ = nullptr;
}

}  // namespace qlws::win
