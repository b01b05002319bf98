// The program's side of the crash keep-alive. While the check box
// "开机自启&闪退保活" is on, one watchdog process (this executable with
// --watchdog, see watchdog.hpp) waits on this process. It gets two inherited
// handles: this process, and an event that this process sets when its end is
// its own (the exit, the self-update's hand-over, the end of the Windows
// session) or when the box is cleared. Without that event set, an end of this
// process is a crash, a kill or a hang to the watchdog, and it starts the
// program again.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "main/app/app.hpp"
#include "main/watchdog/restart_policy.hpp"

namespace qlws::win {

class KeepAlive {
 public:
  // `restarted`: this start is the watchdog's restart (--restarted). Reads
  // and marks the record of the last run, then starts a watchdog when the
  // Run value is there (the check box reads it the same way).
  KeepAlive(KeepAliveTimings timings, bool restarted);
  // Closes its handles; a watchdog not released goes on watching.
  ~KeepAlive();
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;

  // On: starts a watchdog unless one watches this process. Off: releases it.
  [[nodiscard]] Status follow(bool on);
  // This run ends on purpose: the watchdog ends and starts nothing.
  void release();

  // The App's part: the check box, the exit, and the start's warnings (the
  // last run's end, a watchdog that could not start).
  void add_to(AppOptions& options);

 private:
  KeepAliveTimings timings_;
  HANDLE release_event_ = nullptr;
  HANDLE watchdog_ = nullptr;
  std::vector<std::string> start_warnings_;
};

}  // namespace qlws::win
