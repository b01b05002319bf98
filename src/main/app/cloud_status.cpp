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

Outcome App::report_worker_start(const Status& started) {
  if (!started) {
    log_.append(LogLevel::Warning, started.error());
    return Outcome::failed(started.error());
  }
  ++cloud_jobs_open_;
  return Outcome::job_started();
}

void App::cloud_job_ended(bool failed) {
  if (cloud_jobs_open_ > 0) --cloud_jobs_open_;
  if (failed) ++cloud_job_failures_;
}

CloudReporter App::cloud_reporter() const { return CloudReporter(state_.cloud_events.sender(), state_.session); }

Outcome App::start_sync_all() {
  if (!logged_in()) return Outcome::failed("同步列表需要先登录云端");
  if (state_.exiting) return Outcome::failed("程序正在退出");
  // Two runs at once would both create the cloud copy of a new file: a
  // request while one runs gets one more run after it.
  if (state_.sync_all_running) {
    state_.sync_all_again = true;
    return Outcome::job_started();
  }
  set_cloud_status(CloudStatus::Busy);
  cloud_reporter().send(CloudBusy{});
  const Status started = start_worker("cloud-sync", sync_all, cloud_settings_of(state_.config), cloud_records_,
                                      state_.paths.list_dir, cloud_reporter());
  state_.sync_all_running = started.has_value();
  return report_worker_start(started);
}

Outcome App::start_sync_one(const std::string& rel_name) {
  if (!logged_in()) return Outcome::failed("同步列表需要先登录云端");
  if (state_.exiting) return Outcome::failed("程序正在退出");
  set_cloud_status(CloudStatus::Busy);
  return report_worker_start(start_worker("cloud-sync-one", sync_one, cloud_settings_of(state_.config), cloud_records_,
                                          state_.paths.list_dir, rel_name, cloud_reporter()));
}

Outcome App::start_delete_cloud_copy(const std::string& rel_name) {
  if (state_.exiting) return Outcome::failed("程序正在退出");
  set_cloud_status(CloudStatus::Busy);
  return report_worker_start(start_worker("cloud-delete", delete_cloud_copy, cloud_settings_of(state_.config),
                                          cloud_records_, rel_name, cloud_reporter()));
}

}  // namespace qlws
