/*
 * Lets a test pump messages, find windows by title or class, read text from other processes and
 * answer dialogs. DialogAnswers queues answers, and its 50 ms timer calls poll, which matches the
 * front entry against this thread's visible windows and runs its action. The timer fires only
 * while the thread dispatches messages, in pump_until or in a dialog's own loop. The timer
 * callback receives no object, so it reaches the active set through g_answers.
 */
#include "support/win32/window_driver.hpp"

#include <windows.h>
#include <commctrl.h>

#include <string_view>
#include <thread>

#include "common/text/utf8.hpp"

namespace qlws::test {

namespace {

DialogAnswers* g_answers = nullptr;  // the one active set; this thread only

std::wstring text_of(HWND window) {
  wchar_t buffer[512] = {};
  GetWindowTextW(window, buffer, 512);
  return buffer;
}

}  // namespace

// Handles all queued messages before each check, so `done` is asked at least once even with a
// limit of zero. A WM_QUIT ends the wait early with whatever `done` says then.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // for the caller to see
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Wakes on new input or after 10 ms, so a condition that no message announces is noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Needs the exact title. Windows come in the order of enumeration, topmost first, which poll
// relies on.
std::vector<HWND> thread_windows_titled(const std::string& title) {
  struct Search {
    std::wstring title;
    std::vector<HWND> found;
  } search{utf8_to_wide(title), {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (IsWindowVisible(window) && text_of(window) == s->title) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> other_windows_titled(const std::string& title) {
  struct Search {
    std::wstring title;
    std::vector<HWND> found;
  } search{utf8_to_wide(title), {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // For a window of another process GetWindowTextW reads the stored caption and sends no
        // message, so a hung program cannot block the search.
        if (process != GetCurrentProcessId() && IsWindowVisible(window) && text_of(window) == s->title) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits without pumping messages, so this thread's own windows and timers stand still meanwhile.
// Null when the limit passes.
HWND wait_for_other_window(const std::string& title, std::chrono::milliseconds limit) {
  HWND found = nullptr;
  wait_until(
      [&] {
        const auto windows = other_windows_titled(title);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
      },
      limit);
  return found;
}

HWND child_of_class(HWND parent, const wchar_t* window_class) {
  struct Search {
    const wchar_t* window_class;
    HWND found = nullptr;
  } search{window_class};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        // Class names are compared without case, and the first match ends the enumeration, which
        // also descends into nested children.
        if (lstrcmpiW(name, s->window_class) == 0) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// GetWindowTextW cannot read a control in another process, so WM_GETTEXT is sent. Each message may
// take two seconds; a failure gives an empty string.
std::string text_across(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied)) {
    return {};
  }
  // Drops the terminator's place and copes with a text that changed between the two messages:
  // "abc" has length 3, a buffer of 4 and 3 copied.
  text.resize(std::min<std::size_t>(copied, length));
  return wide_to_utf8(text);
}

DialogAnswers::DialogAnswers() {
  g_answers = this;
  // A timer without a window belongs to the thread that sets it, so the object must be made and
  // destroyed on the thread that shows the dialogs.
  timer_ = SetTimer(nullptr, 0, 50, &DialogAnswers::on_timer);
}

DialogAnswers::~DialogAnswers() {
  if (timer_) KillTimer(nullptr, timer_);
  if (g_answers == this) g_answers = nullptr;
}

// Answers are used strictly in the order queued: one whose window never appears holds back those
// after it.
void DialogAnswers::act(std::string title, std::function<void(HWND)> action) {
  pending_.push_back({std::move(title), std::move(action)});
}

void DialogAnswers::press(std::string title, int button_id) {
  act(std::move(title), [button_id](HWND dialog) {
    // A task dialog takes TDM_CLICK_BUTTON; its buttons are its commands.
    PostMessageW(dialog, TDM_CLICK_BUTTON, static_cast<WPARAM>(button_id), 0);
  });
  // act has just appended this entry, so back() is the one to mark.
  pending_.back().task_dialog_only = true;
}

void DialogAnswers::type(std::string title, std::string text, Finish finish) {
  // The closing messages are posted, not sent, so the action returns to the timer before the
  // dialog handles them.
  act(std::move(title), [text = std::move(text), finish](HWND dialog) {
    if (HWND box = child_of_class(dialog, L"Edit")) SetWindowTextW(box, utf8_to_wide(text).c_str());
    if (finish == Finish::CloseBox) {
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    } else {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(finish == Finish::Ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    }
  });
}

void CALLBACK DialogAnswers::on_timer(HWND, UINT, UINT_PTR, DWORD) {
  if (g_answers) g_answers->poll();
}

void DialogAnswers::poll() {
  if (pending_.empty()) return;
  const Answer& next = pending_.front();
  // The topmost that fits: the newest dialog.
  HWND target = nullptr;
  for (HWND window : thread_windows_titled(next.title)) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (!next.task_dialog_only || std::wstring_view(name) == L"#32770") {
      target = window;
      break;
    }
  }
  if (!target) return;
  // The entry leaves the queue before its action runs: an action that pumps messages can bring
  // poll back in, which would otherwise give the same answer twice. `next` is no longer valid
  // after the pop.
  Answer answer = std::move(pending_.front());
  pending_.pop_front();
  ++answered_;
  answer.action(target);
}

}  // namespace qlws::test
