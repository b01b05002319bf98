// The two ways an update check is started: once at start-up, before the main
// window exists, and by the operator from the tray menu ("检查更新"). Both
// run on the window thread and block it for the check itself; a newer
// version leads to run_update.
#pragma once

#include <functional>
#include <memory>

#include "main/log/activity_log.hpp"
#include "main/update/self_replacement.hpp"
#include "main/update/update_check.hpp"

namespace qlws {

using UpdateChecker = std::function<UpdateCheckResult()>;

class UpdateFlows {
 public:
  // `check` is check_update() in the program.
  UpdateFlows(UpdateEnvironment env, UpdateChecker check);

  // Start-up: a failure is shown ("…将继续启动程序。") and the start goes on;
  // being up to date shows nothing. The environment's dialogs have no owner.
  UpdateOutcome check_at_start();

  // The tray command: logs each step and answers in a dialog. While an
  // earlier check or download is still running (the tray menu stays usable
  // during their dialogs) it only says so in the log.
  void check_on_request(ActivityLog& log);

  UpdateEnvironment& environment() { return env_; }

 private:
  // The environment's progress port, watched: whether a download is running.
  class DownloadWatch final : public ProgressPort {
   public:
    explicit DownloadWatch(ProgressPort& shown) : shown_(shown) {}
    void show_progress(const ProgressDialog& dialog, DownloadProgress& progress) override;
    bool running() const { return running_; }

   private:
    ProgressPort& shown_;
    bool running_ = false;
  };

  std::unique_ptr<DownloadWatch> download_;
  UpdateEnvironment env_;
  UpdateChecker check_;
  bool busy_ = false;
};

}  // namespace qlws
