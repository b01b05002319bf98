// What the UI thread does with the cloud workers' events: log lines, the
// status label, the stored quota and a fresh list view.
#include <utility>

#include "main/app/app.hpp"

namespace qlws {

namespace {

constexpr std::size_t kFailureLinesShown = 5;

template <class Event>
const std::optional<CloudQuota>* quota_of(const Event& event) {
  if constexpr (requires { event.quota; }) {
    return &event.quota;
  } else {
    return nullptr;
  }
}

// An event of a worker started before the last login or logout.
template <class Event>
bool from_earlier_session(const Event& event, SessionId current) {
  if constexpr (requires { event.session; }) {
    return event.session != current;
  } else {
    return false;
  }
}

}  // namespace

// The result of an earlier session is still logged (the work was done), but
// it neither sets the status nor the quota of the session now, nor ends it.
void App::apply_cloud_event(CloudEvent& event) {
  std::visit(
      [this](auto& e) {
        const bool current = !from_earlier_session(e, cloud_.id());
        if (const auto* quota = quota_of(e); current && quota && *quota) cloud_.set_quota(**quota);
        apply_cloud_result(e, current);
      },
      event);
  refresh_list_view();
}

void App::set_cloud_status_if(bool current, CloudStatus status) {
  if (current) set_cloud_status(status);
}

void App::apply_cloud_result(const CloudBusy&, bool current) { set_cloud_status_if(current, CloudStatus::Busy); }

void App::apply_cloud_result(const LoginSucceeded& event, bool) {
  cloud_.job_ended(false);
  apply_login(event);
}

void App::apply_cloud_result(const LoginFailed& event, bool) {
  cloud_.job_ended(true);
  apply_login_failure(event.message);
}

void App::apply_cloud_result(const SyncFinished& event, bool current) {
  cloud_.job_ended(event.failed > 0 || (event.token_rejected && current));
  report_sync_finished(event, current);
  // Runs never overlap; one asked for meanwhile starts now (for the session
  // of now, if there is one).
  if (cloud_.sync_all_ended()) (void)start_sync_all();
}

void App::report_sync_finished(const SyncFinished& event, bool current) {
  if (current) ui_.bring_to_front();
  if (event.token_rejected && current) {
    expire_session();
    return;
  }
  if (event.failed > 0) {
    set_cloud_status_if(current, CloudStatus::Failed);
    log_.append(LogLevel::Warning, "云端同步完成：成功 " + std::to_string(event.ok) + "，失败 " +
                                       std::to_string(event.failed));
    for (std::size_t i = 0; i < event.failure_lines.size() && i < kFailureLinesShown; ++i) {
      log_.append(LogLevel::Warning, event.failure_lines[i]);
    }
    return;
  }
  set_cloud_status_if(current, CloudStatus::Succeeded);
  std::string quota;
  if (current && cloud_.quota()) {
    quota = "，已用 " + std::to_string(cloud_.quota()->used) + "/" + std::to_string(cloud_.quota()->limit);
  }
  log_.append(LogLevel::Info, "云端同步完成：成功 " + std::to_string(event.ok) + " 个" + quota);
}

void App::apply_cloud_result(const FileSynced& event, bool current) {
  cloud_.job_ended(!event.ok);
  if (!event.ok) {
    set_cloud_status_if(current, CloudStatus::Failed);
    log_.append(LogLevel::Warning, "同步失败：" + event.message);
    return;
  }
  set_cloud_status_if(current, CloudStatus::Succeeded);
  log_.append(LogLevel::Info, event.address ? event.message + "：" + *event.address : event.message);
}

void App::apply_cloud_result(const CloudDeleted& event, bool current) {
  cloud_.job_ended(event.failed);
  if (event.failed) {
    set_cloud_status_if(current, CloudStatus::Failed);
    log_.append(LogLevel::Warning,
                "云端删除失败（" + event.name + "）：" + event.error + "；可到网页列表空间手动删除");
    return;
  }
  set_cloud_status_if(current, CloudStatus::Succeeded);
  log_.append(LogLevel::Info, "已同步删除云端副列表：" + event.name);
}

void App::apply_cloud_result(const Downloaded& event, bool current) {
  cloud_.job_ended(event.failed);
  if (event.failed) {
    set_cloud_status_if(current, CloudStatus::Failed);
    log_.append(LogLevel::Warning, "下载“" + event.name + "”失败：" + event.text);
    return;
  }
  set_cloud_status_if(current, CloudStatus::Succeeded);
  log_.append(LogLevel::Info, "已下载云端列表“" + event.name + "”到本地：" + event.text);
}

}  // namespace qlws
