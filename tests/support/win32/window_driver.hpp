// Driving real windows of this thread in tests: pumping messages until a
// condition holds, and answering the dialogs that the code under test opens
// (the answers run from a thread timer, so they reach into modal loops).
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/wait_until.hpp"  // for the tests that wait on other processes

namespace qlws::test {

// Dispatches this thread's messages until `done` holds; false when `limit`
// passed first.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

// The visible top-level windows of this thread with this title (UTF-8).
std::vector<HWND> thread_windows_titled(const std::string& title);

// The visible top-level windows of other processes with this title.
std::vector<HWND> other_windows_titled(const std::string& title);
// Waits (without pumping this thread) until another process shows a window
// with this title; null when none came within `limit`.
HWND wait_for_other_window(const std::string& title,
                           std::chrono::milliseconds limit = std::chrono::seconds(60));

// The first child of `parent` of a window class (case ignored), or null.
HWND child_of_class(HWND parent, const wchar_t* window_class);

// The text of a window of another process, by WM_GETTEXT (the system carries
// it across processes): a dialog's text, the real program's log panel. Empty
// when the window does not answer within 2 s.
std::string text_across(HWND window);

class DialogAnswers {
 public:
  DialogAnswers();
  ~DialogAnswers();
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  // Queued answers, taken in order: each waits until a window of this title
  // is open and then acts on it.
  void act(std::string title, std::function<void(HWND)> action);
  // A task dialog: presses the button with this id. It waits for a task
  // dialog of this title: a hand-built dialog of the same title (the login
  // dialog and its notices) does not count.
  void press(std::string title, int button_id);
  // The text dialog: types `text` into its box and presses "确定" (or
  // "取消", or the close box).
  enum class Finish { Ok, Cancel, CloseBox };
  void type(std::string title, std::string text, Finish finish = Finish::Ok);

  bool all_answered() const { return pending_.empty(); }
  std::size_t answered() const { return answered_; }

 private:
  struct Answer {
    std::string title;
    std::function<void(HWND)> action;
    bool task_dialog_only = false;
  };
  static void CALLBACK on_timer(HWND, UINT, UINT_PTR, DWORD);
  void poll();

  UINT_PTR timer_ = 0;
  std::deque<Answer> pending_;
  std::size_t answered_ = 0;
};

}  // namespace qlws::test
