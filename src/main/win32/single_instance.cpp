#include "main/win32/single_instance.hpp"

#include "main/app/dialogs.hpp"
#include "main/win32/main_window.hpp"

namespace qlws::win {

SingleInstance::SingleInstance(const wchar_t* name) : name_(name) {
  mutex_ = CreateMutexW(nullptr, FALSE, name_);
  another_runs_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

void SingleInstance::reacquire() {
  if (!mutex_) mutex_ = CreateMutexW(nullptr, FALSE, name_);
}

namespace {

// Lets the first instance take the foreground and asks it to show itself.
void ask_to_show(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process) AllowSetForegroundWindow(process);
  PostMessageW(window, show_window_message(), 0, 0);
}

}  // namespace

void hand_over_to_running_instance(DialogPort& dialogs, const std::wstring& window_title) {
  HWND first = FindWindowW(nullptr, window_title.c_str());
  if (!first) {
    notice(dialogs, "程序已在运行中，请勿重复打开。\n如需操作，请使用任务栏右下角托盘图标。", DialogIcon::Warning,
           false);
    return;
  }
  ask_to_show(first);
  notice(dialogs, "程序已在运行中，已为您打开主窗口。\n如需操作，也可使用任务栏右下角托盘图标。",
         DialogIcon::Information, false);
  if (IsWindow(first)) ask_to_show(first);
}

}  // namespace qlws::win
