// The cloud session as the UI thread keeps it: which session is the one of
// now (a new one with every login and logout), the status label's state and
// the quota it shows, the rule that two synchronisations of every list never
// overlap, and the cloud jobs set going whose result has not come yet. What
// the operator is told is the App's. UI thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cloud/cloud_event.hpp"
#include "main/log/activity_log.hpp"

namespace qlws {

// The four states of the cloud status label.
enum class CloudStatus { Idle = 0, Busy = 1, Failed = 2, Succeeded = 3 };

struct CloudStatusLabel {
  std::string text;
  Rgb colour;
};

class CloudSession {
 public:
  SessionId id() const { return id_; }
  // A login or a logout: what workers of the session before report no longer acts.
  void begin_new() { ++id_; }

  CloudStatus status() const { return status_; }
  // The label for `status` now, with the quota when it is known.
  CloudStatusLabel set_status(CloudStatus status);

  const std::optional<CloudQuota>& quota() const { return quota_; }
  void set_quota(const CloudQuota& quota) { quota_ = quota; }
  void forget_quota() { quota_.reset(); }

  // A synchronisation of every list is wanted: true when it is to start now,
  // false when one runs and this one follows it.
  bool ask_sync_all();
  void sync_all_started(bool started) { sync_all_running_ = started; }
  // The run ended: true when another was asked for meanwhile.
  bool sync_all_ended();
  bool sync_all_running() const { return sync_all_running_; }

  // Jobs set going whose result has not been applied yet, and how many of
  // those applied failed (a front end that waits for a job's end compares
  // the count before and after).
  void job_started() { ++jobs_open_; }
  void job_ended(bool failed);
  bool job_open() const { return jobs_open_ > 0; }
  std::size_t job_failures() const { return job_failures_; }

 private:
  SessionId id_ = 1;
  CloudStatus status_ = CloudStatus::Idle;
  std::optional<CloudQuota> quota_;  // unknown at start and after logout
  bool sync_all_running_ = false;    // a sync_all worker has not reported yet
  bool sync_all_again_ = false;      // a sync_all was asked for meanwhile
  std::size_t jobs_open_ = 0;
  std::size_t job_failures_ = 0;
};

}  // namespace qlws
