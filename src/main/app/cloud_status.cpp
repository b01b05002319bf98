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
  const CloudStatusLabel label = cloud_.set_status(status);
  ui_.set_cloud_status(label.text, label.colour);
}

// With a login the label goes to Succeeded, which also shows the quota when it is known.
void App::update_login_controls() {
  ui_.set_login_button(logged_in() ? "已登录" : "登录");
  set_cloud_status(logged_in() ? CloudStatus::Succeeded : CloudStatus::Idle);
}

// Counts the job only when its worker started, because job_ended runs when a result event is
// applied and a failed start brings none.
Outcome App::report_worker_start(const Status& started) {
  if (!started) {
    log_.append(LogLevel::Warning, started.error());
    return Outcome::failed(started.error());
  }
  cloud_.job_started();
  return Outcome::job_started();
}

// The reporter is made with the session id of this moment, so results that arrive after the next
// login or logout can be told from current ones.
CloudReporter App::cloud_reporter() const { return CloudReporter(state_.cloud_events.sender(), cloud_.id()); }

// A request held back also returns job_started, but is counted only when the follow-up run starts
// from the SyncFinished handler.
Outcome App::start_sync_all() {
  if (!logged_in()) return Outcome::failed("同步列表需要先登录云端");
  if (state_.exiting) return Outcome::failed("程序正在退出");
  // A request while one runs gets one more run after it.
  if (!cloud_.ask_sync_all()) return Outcome::job_started();
  set_cloud_status(CloudStatus::Busy);
  // Queued before the worker exists, so it comes ahead of the worker's own result and cannot put
  // Busy over it.
  cloud_reporter().send(CloudBusy{});
  const Status started = start_worker("cloud-sync", sync_all, cloud_settings_of(state_.config), cloud_records_,
                                      state_.paths.list_dir, cloud_reporter());
  // After a failed start the flag must be false: no SyncFinished would come to clear it, and later
  // requests would wait for good.
  cloud_.sync_all_started(started.has_value());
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
