/*
 * Does the bookkeeping for cloud work: label text, held-back full syncs and the count of open
 * jobs.
 */
#include "main/app/cloud/cloud_session.hpp"

#include <utility>

namespace qlws {

CloudStatusLabel CloudSession::set_status(CloudStatus status) {
  status_ = status;
  CloudStatusLabel label;
  switch (status) {
    case CloudStatus::Idle: label = {"登录后可用云端", {30, 110, 200}}; break;
    case CloudStatus::Busy: label = {"云端同步中", {200, 120, 0}}; break;
    case CloudStatus::Failed: label = {"云端同步失败", {200, 30, 30}}; break;
    case CloudStatus::Succeeded: label = {"云端同步成功", {0, 140, 0}}; break;
  }
  // Idle leaves the quota out even when one is still stored.
  if (status != CloudStatus::Idle && quota_) {
    label.text += " · 已用 " + std::to_string(quota_->used) + "/" + std::to_string(quota_->limit);
  }
  return label;
}

bool CloudSession::ask_sync_all() {
  // Two runs at once would both create the cloud copy of a new file.
  if (!sync_all_running_) return true;
  // A flag, not a count: three requests during one run give one more run.
  sync_all_again_ = true;
  return false;
}

bool CloudSession::sync_all_ended() {
  sync_all_running_ = false;
  return std::exchange(sync_all_again_, false);
}

void CloudSession::job_ended(bool failed) {
  // The guard keeps the unsigned count from wrapping below zero.
  if (jobs_open_ > 0) --jobs_open_;
  if (failed) ++job_failures_;
}

}  // namespace qlws
