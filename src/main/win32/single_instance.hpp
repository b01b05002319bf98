// One running copy per program directory. A named mutex finds a copy in this
// logon session, whose window a second start brings to the front; the
// directory's lock (instance_guard.hpp), which the console edition and the
// Windows service take too, finds one in any session or service, and says
// which it is. Both are held for the whole run. A second start shows a
// notice of its own (never owned by the first one's window, never waiting
// on it).
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "main/app/instance_guard.hpp"
#include "main/app/ui.hpp"

namespace qlws::win {

inline constexpr const wchar_t* kSingleInstanceMutex = L"Quorlo列表网站服务器-单实例互斥量";

class SingleInstance {
 public:
  // Creates the mutex, then takes the lock of `program_dir` (by default the
  // executable's directory). What cannot be created leaves the program
  // unguarded by it.
  explicit SingleInstance(const wchar_t* name = kSingleInstanceMutex,
                          std::optional<std::filesystem::path> program_dir = std::nullopt);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // A copy of this logon session runs (its window can be shown).
  bool another_runs() const { return another_runs_; }
  // Another instance holds the directory: a window program of another
  // session, the console edition or the service.
  bool directory_taken() const { return directory_taken_; }
  const std::optional<InstanceHolder>& directory_holder() const { return holder_; }

  // A self-update lets go of the mutex and the lock just before the new
  // program starts, and takes them back when that start failed.
  void release();
  void reacquire();

 private:
  void take_directory();

  const wchar_t* name_;
  std::optional<std::filesystem::path> program_dir_;
  HANDLE mutex_ = nullptr;
  std::unique_ptr<InstanceLock> lock_;
  bool another_runs_ = false;
  bool directory_taken_ = false;
  std::optional<InstanceHolder> holder_;
};

// The second start's part when a copy of this session runs: its window
// (found by its title) is asked to come to the front, and the notice says
// what happened.
void hand_over_to_running_instance(DialogPort& dialogs, const std::wstring& window_title);

// The second start's part when another instance holds the directory: the
// notice says which one and where to turn to.
void refuse_for_directory(DialogPort& dialogs, const std::optional<InstanceHolder>& holder);

}  // namespace qlws::win
