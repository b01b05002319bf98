// The notification-area icon: added with the main window as its owner, in
// behaviour version 4; its balloon; hidden at the exit and removed at the end.
// It is added again when the taskbar is re-created (the shell restarted) and
// when adding it failed, as it can at a logon start before the shell is up.
// The first time it is added its notification-area entry is promoted.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <string_view>

namespace qlws::win {

// The private message through which the icon reports mouse actions.
inline constexpr UINT kTrayMessage = WM_APP + 1;

enum class BalloonIcon { Information, Warning };

class TrayIcon {
 public:
  TrayIcon() = default;
  ~TrayIcon() { remove(); }
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Adds the icon; true when the shell took it.
  bool add(HWND owner, HICON icon, std::string_view tip);
  bool added() const { return added_; }
  // Adds it again when it is missing and the exit has not hidden it.
  void add_again();
  void show_balloon(std::string_view title, std::string_view text, BalloonIcon icon = BalloonIcon::Information);
  void hide();
  void remove();
  // Takes the icon away for the hand-over to a new program (and keeps the
  // ticks from adding it again); restore() adds it back.
  void withdraw();
  void restore();

  // The message the shell broadcasts when the taskbar is created anew.
  static UINT taskbar_created_message();

 private:
  NOTIFYICONDATAW base() const;

  HWND owner_ = nullptr;
  HICON icon_ = nullptr;
  std::wstring tip_;
  bool added_ = false;
  bool hidden_ = false;
  bool promoted_ = false;
};

}  // namespace qlws::win
