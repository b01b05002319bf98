// The cloud status label and the login button, and starting the cloud
// workers that several commands share.
#include "cloud/client/cloud_settings.hpp"
#include "cloud/sync/cloud_workers.hpp"
#include "cloud/sync/start_worker.hpp"
#include "main/app/app.hpp"
#include "main/session/login_state.hpp"

namespace qlws {

bool App::logged_in() const { return is_logged_in(state_.config); }

void App::set_cloud_status(CloudStatus status) {
  state_.cloud_status = status;
  std::string text;
  Rgb colour{};
  switch (status) {
    case CloudStatus::Idle: text = "登录后可用云端"; colour = {30, 110, 200}; break;
    case CloudStatus::Busy: text = "云端同步中"; colour = {200, 120, 0}; break;
    case CloudStatus::Failed: text = "云端同步失败"; colour = {200, 30, 30}; break;
    case CloudStatus::Succeeded: text = "云端同步成功"; colour = {0, 140, 0}; break;
  }
  if (status != CloudStatus::Idle && state_.quota) {
    text += " · 已用 " + std::to_string(state_.quota->used) + "/" + std::to_string(state_.quota->limit);
  }
  ui_.set_cloud_status(text, colour);
}

void App::update_login_controls() {
  ui_.set_login_button(logged_in() ? "已登录" : "登录");
  set_cloud_status(logged_in() ? CloudStatus::Succeeded : CloudStatus::Idle);
}

void App::report_worker_start(const Status& started) {
  if (!started) log_.append(LogLevel::Warning, started.error());
}

CloudReporter App::cloud_reporter() const { return CloudReporter(state_.cloud_events.sender(), state_.session); }

void App::start_sync_all() {
  if (!logged_in() || state_.exiting) return;
  // Two runs at once would both create the cloud copy of a new file: a
  // request while one runs gets one more run after it.
  if (state_.sync_all_running) {
    state_.sync_all_again = true;
    return;
  }
  set_cloud_status(CloudStatus::Busy);
  cloud_reporter().send(CloudBusy{});
  const Status started = start_worker(sync_all, cloud_settings_of(state_.config), state_.paths.program_dir,
                                      state_.paths.list_dir, cloud_reporter());
  state_.sync_all_running = started.has_value();
  report_worker_start(started);
}

void App::start_sync_one(const std::string& rel_name) {
  if (!logged_in() || state_.exiting) return;
  set_cloud_status(CloudStatus::Busy);
  report_worker_start(start_worker(sync_one, cloud_settings_of(state_.config), state_.paths.program_dir,
                                   state_.paths.list_dir, rel_name, cloud_reporter()));
}

void App::start_delete_cloud_copy(const std::string& rel_name) {
  if (state_.exiting) return;
  set_cloud_status(CloudStatus::Busy);
  report_worker_start(start_worker(delete_cloud_copy, cloud_settings_of(state_.config),
                                   state_.paths.program_dir, rel_name, cloud_reporter()));
}

}  // namespace qlws
