/*
 * Decides whether this start may run, first by the named mutex and then by the directory's lock,
 * and words the notices for a start that may not. The constructor stops at an existing mutex, so
 * after it at most one of another_runs() and directory_taken() holds. release() and reacquire()
 * give up and retake both guards around a hand-over.
 */
#include "main/win32/single_instance.hpp"

#include "main/app/dialogs.hpp"
#include "main/app/startup.hpp"
#include "main/win32/main_window.hpp"

namespace qlws::win {

SingleInstance::SingleInstance(const wchar_t* name, std::optional<std::filesystem::path> program_dir)
    : name_(name), program_dir_(std::move(program_dir)) {
  mutex_ = CreateMutexW(nullptr, FALSE, name_);
  // CreateMutexW returns a valid handle for an existing mutex too. The last error alone tells the
  // cases apart, and it must be read before another call changes it.
  another_runs_ = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
  if (another_runs_) return;
  if (!program_dir_) {
    if (auto dir = find_program_dir()) program_dir_ = *dir;
  }
  take_directory();
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::take_directory() {
  if (!program_dir_) return;
  InstanceClaim claim = claim_program_directory(*program_dir_, InstanceEdition::Window);
  lock_ = std::move(claim.lock);
  directory_taken_ = claim.held_elsewhere;
  holder_ = std::move(claim.holder);
}

void SingleInstance::release() {
  lock_.reset();
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

void SingleInstance::reacquire() {
  // Each guard is taken only where it is missing, so a call without a release() before it keeps
  // what is held.
  if (!mutex_) mutex_ = CreateMutexW(nullptr, FALSE, name_);
  if (!lock_) take_directory();
}

namespace {

// Lets the first instance take the foreground and asks it to show itself.
void ask_to_show(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Windows restricts which process may take the foreground. This freshly started one can usually
  // pass that right on, and must do so before the message arrives.
  if (process) AllowSetForegroundWindow(process);
  PostMessageW(window, show_window_message(), 0, 0);
}

// Where the operator finds the running instance.
std::string where_to_turn(const std::optional<InstanceHolder>& holder) {
  if (!holder) return "";
  if (holder->edition == edition_name(InstanceEdition::Service)) {
    return "\n它是本目录的 Windows 服务：可在“以管理员身份运行”的命令提示符中用 "
           "quorlo_list_web_server_console.exe ctl <命令> 操作它；要改用本程序，先执行 "
           "quorlo_list_web_server_console.exe service stop。";
  }
  if (holder->edition == edition_name(InstanceEdition::Console)) {
    return "\n请在它的控制台窗口中输入命令，或用 quorlo_list_web_server_console.exe ctl <命令> 操作它。";
  }
  return "\n请在运行它的用户的桌面上使用任务栏右下角托盘图标。";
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
  // The notice has taken the foreground since the first request, so it is repeated. The other
  // instance may have ended while the notice was open, hence the check.
  if (IsWindow(first)) ask_to_show(first);
}

void refuse_for_directory(DialogPort& dialogs, const std::optional<InstanceHolder>& holder) {
  notice(dialogs, "程序已在运行中，请勿重复打开。\n" + running_instance_line(holder) + where_to_turn(holder),
         DialogIcon::Warning, false);
}

}  // namespace qlws::win
