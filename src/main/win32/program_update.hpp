// The self-update in the window program: at start-up, before the main window
// exists, the side files of an earlier update are removed; once the program
// serves, the App checks the maker's manifest in the background and hands an
// available update to offer(); the tray's "检查更新" asks again. Before the
// new program starts, this one lets go of what the new copy needs: its
// services, its tray icon and the single-instance lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/app/services/running_services.hpp"
#include "main/app/ui.hpp"
#include "main/update/background_update_check.hpp"
#include "main/update/update_flows.hpp"
#include "main/win32/progress_dialog.hpp"
#include "main/win32/single_instance.hpp"
#include "platform/self_update.hpp"

namespace qlws::win {

class WindowProgram;

// What a build of the window program updates from: its own version, the
// address of its maker's manifest, and the publisher it accepts when it
// carries no valid signature of its own.
struct UpdateBuild {
  std::string version;
  std::string manifest_url;
  std::string trusted_publisher;
};

// The maker's: the program's version, `manifest_url()` and the build
// setting QLWS_UPDATE_PUBLISHER.
UpdateBuild maker_update_build();

class ProgramUpdate {
 public:
  // `end_process` ends the process at once with status 0 after the new
  // program started (ExitProcess in the program; the tests record it).
  ProgramUpdate(SingleInstance& guard, UpdatePlatform& platform, UpdateChecker check,
                std::function<void()> end_process, UpdateBuild build = maker_update_build());
  ProgramUpdate(const ProgramUpdate&) = delete;
  ProgramUpdate& operator=(const ProgramUpdate&) = delete;

  // Start-up, before the window: removes "{E}.bak" and "{E}.new", and finds
  // whether this build can update itself at all.
  void remove_leftovers();
  // Why this build can never replace itself (unsigned, no trusted publisher):
  // then the check at start asks no manifest.
  const std::optional<std::string>& unavailable() const { return unavailable_; }

  // The window program from its start on: the tray command and the offer
  // work on it. When this build cannot update itself (remove_leftovers found
  // so), its log says why, once, after the start-up lines.
  void attach(WindowProgram& program);

  // "检查更新" in the tray menu (App's check_update option); `dialogs` are
  // the App's, owned by the main window; its lines go to the App's log.
  void on_request(DialogPort& dialogs);

  // A newer version found by the check at start-up (App's offer_update
  // option): the offer and what follows, as from the tray. Returns when the
  // offer is declined or the update failed; a successful one ends the
  // process.
  void offer(DialogPort& dialogs, const UpdateInfo& info);

 private:
  UpdateEnvironment environment(DialogPort& dialogs, ProgressPort& progress, ProgramHandOver hand_over,
                                bool owned);
  // The flows over the running program, made on first use.
  UpdateFlows& flows(DialogPort& dialogs);

  SingleInstance& guard_;
  UpdatePlatform& platform_;
  UpdateChecker check_;
  std::function<void()> end_process_;
  UpdateBuild build_;
  WindowProgram* program_ = nullptr;
  std::optional<Win32ProgressDialog> request_progress_;
  std::optional<UpdateFlows> request_flows_;
  RunningServices::Running running_;  // what ran when the hand-over stopped it
  std::optional<std::string> unavailable_;  // why this build cannot update itself
};

// The real ones: the manifest of the build (for the tray, and in the
// background at start-up), ExitProcess(0).
UpdateChecker manifest_checker(const UpdateBuild& build);
BackgroundUpdateChecker background_manifest_checker(const UpdateBuild& build);
void end_process_now();

}  // namespace qlws::win
