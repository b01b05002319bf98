// The visit counts on their way from the serving threads to config.json:
// the one rule for their keys, how many are not saved yet, when they are due
// to be saved, and what the operator is told when saving fails. The counts
// themselves are in the App's working copy (AppConfig::visit_counts), which a
// save writes whole. UI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/names/visit_key.hpp"
#include "main/http/service_id.hpp"
#include "main/log/log_level.hpp"
#include "settings/app_config.hpp"

namespace qlws {

// The key of a visit to `path` of `service`: the list file's path, or the
// site's page under "site:{name}/".
VisitKey visit_key_of(const ServiceId& service, std::string_view path);

class VisitLedger {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // When only visit counts changed, config.json is written at most every
  // `interval` of `now`'s clock.
  VisitLedger(std::chrono::milliseconds interval, Clock now) : interval_(interval), now_(std::move(now)) {}

  // Counts `visits` of `service` to `path` in `counts`; the key and its new count.
  std::pair<VisitKey, std::uint64_t> count(AppConfig& counts, const ServiceId& service, std::string_view path,
                                           std::uint64_t visits);

  bool unsaved() const { return unsaved_ > 0; }
  // Unsaved counts whose interval has passed since the last save.
  bool save_due() const;
  // A save of the counts is made now: the interval starts again.
  void saving() { saved_at_ = now_(); }

  // The working copy, counts and all, is in config.json now; a line when that
  // ends a run of failures.
  std::optional<ToldLine> saved();
  // A save of the counts failed with `error`. They stay here for the next
  // one; the operator is told once for a run of failures (a busy server would
  // say it on every save), and once more at the exit, when they are lost.
  std::optional<ToldLine> save_failed(const std::string& error, bool exiting);
  // What the exit lost, once told.
  const std::optional<std::string>& loss() const { return loss_; }

 private:
  std::chrono::milliseconds interval_;
  Clock now_;
  std::uint64_t unsaved_ = 0;  // visits counted since the working copy was last saved
  bool failing_ = false;       // told, and no save has worked since
  std::optional<std::string> loss_;
  std::optional<std::chrono::steady_clock::time_point> saved_at_;
};

}  // namespace qlws
