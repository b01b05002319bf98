/*
 * Shows a download that runs elsewhere and lets the user stop it. show_progress() keeps a
 * ProgressSession on its stack and blocks in TaskDialogIndirect; the dialog's timer calls
 * show_state(), which takes a snapshot and sends what differs from the session. A cancel merely
 * asks the worker to stop: the dialog closes once a snapshot says finished, and closing records
 * that it ended that way.
 */
#include "main/win32/progress_dialog.hpp"

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>

#include "main/win32/modal.hpp"
#include "main/win32/wide.hpp"

namespace qlws::win {

namespace {

// Esc and the close box arrive with the system's IDCANCEL instead of this id. progress_event()
// does not look at the id, so they take the same path as the button.
constexpr int kCancelButton = 100;

// One showing of the dialog: what it shows now, so that only changes are sent.
struct ProgressSession {
  DownloadProgress& progress;
  const std::function<bool()>& stop_wanted;
  bool marquee = false;
  std::optional<int> percent;
  std::string text;
  bool cancelling = false;
  bool closing = false;
};

// There is no way back from here: cancelling stays set for the rest of the session, and the
// disabled button shows that the request was taken.
void show_cancelling(HWND dialog, ProgressSession& s) {
  s.cancelling = true;
  s.progress.cancel();
  SendMessageW(dialog, TDM_ENABLE_BUTTON, kCancelButton, FALSE);
}

void show_state(HWND dialog, ProgressSession& s) {
  if (!s.cancelling && s.stop_wanted && s.stop_wanted()) show_cancelling(dialog, s);
  const ProgressSnapshot now = s.progress.snapshot();
  if (now.finished) {
    if (!s.closing) {
      // Set before the click is sent, because SendMessageW runs progress_event() again before it
      // returns, and that nested call must find closing set to answer S_OK and let the dialog
      // close.
      s.closing = true;
      SendMessageW(dialog, TDM_CLICK_BUTTON, kCancelButton, 0);
    }
    return;
  }
  const std::optional<int> percent = progress_percent(now);
  // The readings 40, unknown, 40 set the bar to 40, start the marquee, then stop it and send 40
  // again. s.percent still holds 40 at the third reading, so the test on s.marquee is what brings
  // the bar back. A second 40 directly after the first sends nothing.
  if (!percent && !s.marquee) {
    s.marquee = true;
    SendMessageW(dialog, TDM_SET_MARQUEE_PROGRESS_BAR, TRUE, 0);
    SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, TRUE, 0);
  } else if (percent && (s.marquee || percent != s.percent)) {
    if (s.marquee) {
      s.marquee = false;
      SendMessageW(dialog, TDM_SET_PROGRESS_BAR_MARQUEE, FALSE, 0);
      SendMessageW(dialog, TDM_SET_MARQUEE_PROGRESS_BAR, FALSE, 0);
    }
    s.percent = percent;
    SendMessageW(dialog, TDM_SET_PROGRESS_BAR_POS, static_cast<WPARAM>(*percent), 0);
  }
  std::string text = progress_text(now);
  if (s.cancelling) text += "\n正在取消…";
  if (text != s.text) {
    s.text = std::move(text);
    const std::wstring shown = wide(s.text);
    SendMessageW(dialog, TDM_SET_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<LPARAM>(shown.c_str()));
  }
}

HRESULT progress_event(HWND dialog, UINT event, LONG_PTR data) {
  auto& s = *reinterpret_cast<ProgressSession*>(data);
  // TDF_CALLBACK_TIMER: TDN_TIMER about five times a second.
  switch (event) {
    case TDN_CREATED:
      ModalScope::push(dialog);
      SendMessageW(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, MAKELPARAM(0, 100));
      show_state(dialog, s);
      return S_OK;
    case TDN_DESTROYED:
      ModalScope::pop(dialog);
      return S_OK;
    case TDN_TIMER:
      show_state(dialog, s);
      return S_OK;
    case TDN_BUTTON_CLICKED:
      // "取消", Esc and the close box: the worker is asked to stop, and the
      // dialog stays until it has.
      if (s.closing) return S_OK;
      if (!s.cancelling) show_cancelling(dialog, s);
      show_state(dialog, s);
      // S_FALSE keeps the dialog open. If show_state() has just seen the worker finish, closing is
      // set and this click may end the dialog.
      return s.closing ? S_OK : S_FALSE;
    default:
      return S_OK;
  }
}

HRESULT CALLBACK on_progress_event(HWND dialog, UINT event, WPARAM, LPARAM, LONG_PTR data) noexcept {
  try {
    return progress_event(dialog, event, data);
  } catch (...) {
    return S_OK;  // nothing may unwind through the system's code
  }
}

}  // namespace

Win32ProgressDialog::Win32ProgressDialog(std::function<bool()> stop_wanted)
    : stop_wanted_(std::move(stop_wanted)) {}

void Win32ProgressDialog::show_progress(const ProgressDialog& dialog, DownloadProgress& progress) {
  ProgressSession session{progress, stop_wanted_};
  // Holding the opening text here keeps the first show_state() from sending the same words again.
  session.text = progress_text(progress.snapshot());
  const std::wstring title = wide(dialog.title);
  const std::wstring instruction = wide(dialog.instruction);
  const std::wstring content = wide(session.text);
  const std::wstring cancel = L"取消";
  const TASKDIALOG_BUTTON buttons[] = {{kCancelButton, cancel.c_str()}};

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = dialog.owned ? modal_owner() : nullptr;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW | TDF_SHOW_PROGRESS_BAR |
                   TDF_CALLBACK_TIMER;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszMainInstruction = instruction.c_str();
  config.pszContent = content.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.nDefaultButton = kCancelButton;
  config.pfCallback = on_progress_event;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&session);

  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)) || !session.closing) {
    // Not shown, or ended by WM_QUIT: the worker is told to stop and the
    // caller waits for it.
    progress.cancel();
  }
}

}  // namespace qlws::win
