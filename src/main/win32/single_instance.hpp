// One running copy per logon session: a named mutex held for the whole run.
// A second start asks the first to show its window and says so in a notice
// of its own (never owned by the first one's window, never waiting on it).
#pragma once

#include <windows.h>

#include "main/app/ui.hpp"

namespace qlws::win {

inline constexpr const wchar_t* kSingleInstanceMutex = L"Quorlo列表网站服务器-单实例互斥量";

class SingleInstance {
 public:
  // Creates the mutex; when that fails the program runs unguarded.
  explicit SingleInstance(const wchar_t* name = kSingleInstanceMutex);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool another_runs() const { return another_runs_; }

  // A self-update lets go of the lock just before the new program starts,
  // and takes it back when that start failed.
  void release();
  void reacquire();

 private:
  const wchar_t* name_;
  HANDLE mutex_ = nullptr;
  bool another_runs_ = false;
};

// The second start's part: the first instance's window (found by its title)
// is asked to come to the front, and the notice says what happened.
void hand_over_to_running_instance(DialogPort& dialogs, const std::wstring& window_title);

}  // namespace qlws::win
