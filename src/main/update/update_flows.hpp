// What follows an update check on the window thread. The check at start-up
// runs in the background (background_update_check.hpp) and the App hands an
// available update to offer(); the operator's check from the tray menu
// ("检查更新") runs here and blocks the window thread for the check itself.
// Either way a newer version leads to run_update. A build that can never
// replace itself (self_update_unavailable) asks nothing and offers nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/log/activity_log.hpp"
#include "main/update/self_replacement.hpp"
#include "main/update/update_check.hpp"

namespace qlws {

using UpdateChecker = std::function<UpdateCheckResult()>;

// "自动更新已关闭：{reason}": the line that says why a build never updates
// itself, once at start and again on every request.
std::string self_update_off_line(const std::string& reason);

class UpdateFlows {
 public:
  // `check` is check_update() in the program.
  UpdateFlows(UpdateEnvironment env, UpdateChecker check);

  // Why this build cannot update itself at all, or nothing when it can.
  std::optional<std::string> unavailable();

  // A newer version found by the check at start-up: run_update's offer and
  // what follows. Declined at once while an earlier check or download is
  // still running, and by a build that cannot update itself.
  UpdateOutcome offer(const UpdateInfo& info);

  // The tray command: logs each step and answers in a dialog. While an
  // earlier check or download is still running (the tray menu stays usable
  // during their dialogs) it only says so in the log. A build that cannot
  // update itself logs self_update_off_line and says so in the dialog instead.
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
  std::optional<std::optional<std::string>> unavailable_;  // asked once
};

}  // namespace qlws
