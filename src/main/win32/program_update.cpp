#include "main/win32/program_update.hpp"

#include <windows.h>

#include "common/product.hpp"
#include "main/win32/window_program.hpp"

namespace qlws::win {

UpdateBuild maker_update_build() {
  return {std::string(kProgramVersion), manifest_url(), std::string(kTrustedUpdatePublisher)};
}

ProgramUpdate::ProgramUpdate(SingleInstance& guard, UpdatePlatform& platform, UpdateChecker check,
                             std::function<void()> end_process, UpdateBuild build)
    : guard_(guard),
      platform_(platform),
      check_(std::move(check)),
      end_process_(std::move(end_process)),
      build_(std::move(build)) {}

UpdateEnvironment ProgramUpdate::environment(DialogPort& dialogs, ProgressPort& progress,
                                             ProgramHandOver hand_over, bool owned) {
  UpdateEnvironment env = default_update_environment(dialogs, progress, platform_, std::move(hand_over), owned);
  env.current_version = build_.version;
  env.trusted_publisher = build_.trusted_publisher;
  return env;
}

void ProgramUpdate::remove_leftovers() {
  remove_update_leftovers(platform_);
  // The running program's signature does not change while it runs.
  unavailable_ = self_update_unavailable(platform_, build_.trusted_publisher);
}

void ProgramUpdate::attach(WindowProgram& program) {
  program_ = &program;
  // Said once, through the queue: it follows the start-up lines on the first tick.
  if (unavailable_) {
    program.app().log_sender().send(
        ServiceLogLine{self_update_off_line(*unavailable_), LogLevel::Status, LogSource::Program});
  }
  request_flows_.reset();
  request_progress_.emplace([&program] { return program.app().exiting(); });
}

void ProgramUpdate::on_request(DialogPort& dialogs) {
  if (!program_) return;
  flows(dialogs).check_on_request(program_->app().log());
}

void ProgramUpdate::offer(DialogPort& dialogs, const UpdateInfo& info) {
  if (!program_) return;
  (void)flows(dialogs).offer(info);
}

UpdateFlows& ProgramUpdate::flows(DialogPort& dialogs) {
  if (!request_flows_) {
    WindowProgram& program = *program_;
    ProgramHandOver hand_over{
        [this, &program] {
          App& app = program.app();
          running_ = app.running_services();
          app.settle_for_hand_over();
          program.window().tray().withdraw();
          guard_.release();
        },
        [this, &program] {
          guard_.reacquire();
          program.window().tray().restore();
          program.app().restart_services(running_);
        },
        // The new program runs: this one ends as by "退出" before the process goes.
        [this, &program] {
          program.app().exit_program();
          end_process_();
        }};
    // The App hands in the same dialogs on every call.
    request_flows_.emplace(environment(dialogs, *request_progress_, std::move(hand_over), true), check_);
  }
  return *request_flows_;
}

UpdateChecker manifest_checker(const UpdateBuild& build) {
  UpdateCheckSettings settings = default_update_check_settings();
  settings.manifest_url = build.manifest_url;
  settings.current_version = build.version;
  return [settings] { return check_update(settings); };
}

BackgroundUpdateChecker background_manifest_checker(const UpdateBuild& build) {
  UpdateCheckSettings settings = default_update_check_settings();
  settings.manifest_url = build.manifest_url;
  settings.current_version = build.version;
  return [settings](HttpCancel& cancel) {
    UpdateCheckSettings own = settings;
    own.cancel = &cancel;
    return check_update(own);
  };
}

void end_process_now() { ExitProcess(0); }

}  // namespace qlws::win
