// The writer thread's side of the access log, without the thread: writing
// the pending lines to their day files, the one warning when that starts to
// fail and the one line when it works again, the wait before the next try,
// and the removal of expired days. Every call takes "now" from the caller,
// so the rules are tested without a clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "main/log/log_level.hpp"
#include "main/traffic/access_log/pending_lines.hpp"

namespace qlws {

// How the access log tells the program what happened to its files: a
// warning (writing failed, or lines were dropped) or an info line (writing
// works again). One line of Chinese text; called on the writer thread.
using AccessLogReport = std::function<void(LogLevel, std::string)>;

class AccessLogWriter {
 public:
  // `folder` is made when missing (not its parents); `days` ≥ 1.
  AccessLogWriter(std::filesystem::path folder, int days, AccessLogReport report, std::int64_t retry_seconds);

  // On the first call and whenever `now` is on another UTC+8 day than at
  // the call before: removes the files of the days no longer kept.
  void keep_days(std::int64_t now);

  // False while a failed write's wait for the next try lasts (a clock that
  // went back ends the wait).
  bool may_write(std::int64_t now) const;

  // Writes `lines` into their day files. What got in is taken off `lines`;
  // after a failure the rest stays there for the next try. `dropped`: how
  // many lines the log has refused in all, for the reports.
  void write(PendingLines& lines, std::int64_t now, std::uint64_t dropped);

  bool failing() const { return failing_; }

 private:
  [[nodiscard]] Status write_runs(PendingLines& lines);
  void report_drops(std::int64_t now, std::uint64_t dropped);

  std::filesystem::path folder_;
  int days_;
  AccessLogReport report_;
  std::int64_t retry_seconds_;
  std::optional<std::int64_t> kept_day_;  // the day of the last removal
  bool failing_ = false;
  std::int64_t failed_at_ = 0;
  std::uint64_t dropped_at_failure_ = 0;  // `dropped` at the first failed try
  std::uint64_t dropped_reported_ = 0;    // how many of `dropped` a report has counted
  std::optional<std::int64_t> drops_reported_at_;
};

}  // namespace qlws
