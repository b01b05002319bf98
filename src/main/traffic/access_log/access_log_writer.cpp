#include "main/traffic/access_log/access_log_writer.hpp"

#include <system_error>
#include <utility>

#include "common/paths.hpp"
#include "main/traffic/access_log/access_log_files.hpp"
#include "platform/append_file.hpp"
#include "platform/os_error.hpp"

namespace qlws {

AccessLogWriter::AccessLogWriter(std::filesystem::path folder, int days, AccessLogReport report,
                                 std::int64_t retry_seconds)
    : folder_(std::move(folder)), days_(days), report_(std::move(report)), retry_seconds_(retry_seconds) {}

void AccessLogWriter::keep_days(std::int64_t now) {
  const std::int64_t today = access_log_day(now);
  if (kept_day_ == today) return;
  kept_day_ = today;
  const auto failures = remove_expired_access_logs(folder_, today, days_);
  if (failures.empty() || !report_) return;
  std::string text = "删除过期的访问日志失败：" + failures.front();
  if (failures.size() > 1) text += "（另有 " + std::to_string(failures.size() - 1) + " 个）";
  report_(LogLevel::Warning, std::move(text));
}

bool AccessLogWriter::may_write(std::int64_t now) const {
  return !failing_ || now >= failed_at_ + retry_seconds_ || now < failed_at_;
}

Status AccessLogWriter::write_runs(PendingLines& lines) {
  std::error_code ec;
  std::filesystem::create_directory(folder_, ec);
  if (ec) return fail(path_to_utf8(folder_) + "：" + os_error_text(ec));
  const std::string_view text = lines.text();
  std::size_t start = 0;
  std::size_t written = 0;
  for (const PendingLines::Run& run : lines.runs()) {
    const auto path = folder_ / path_from_utf8(access_log_file_name(run.day));
    const Appended appended = append_to_file(path, text.substr(start, run.end - start));
    written += appended.bytes;
    if (!appended.status) {
      std::string error = path_to_utf8(path) + "：" + appended.status.error();
      lines.consume(written);
      return fail(std::move(error));
    }
    start = run.end;
  }
  lines.clear();
  return {};
}

void AccessLogWriter::write(PendingLines& lines, std::int64_t now, std::uint64_t dropped) {
  if (lines.empty()) return;
  const Status status = write_runs(lines);
  if (!status) {
    // One warning for a failure that may last hours; the wait starts again
    // from each failed try.
    if (!failing_) {
      dropped_at_failure_ = dropped;
      if (report_) report_(LogLevel::Warning, "写入访问日志失败：" + status.error() + "（稍后重试，服务不受影响）");
    }
    failing_ = true;
    failed_at_ = now;
    return;
  }
  if (failing_) {
    failing_ = false;
    // Only the drops since the failure began are "期间"; any from before it
    // that were not said yet stay for the next report of drops.
    const std::uint64_t during = dropped - dropped_at_failure_;
    dropped_reported_ += during;
    std::string text = "访问日志已恢复写入";
    if (during > 0) text += "（期间略去 " + std::to_string(during) + " 条记录）";
    if (report_) report_(LogLevel::Info, std::move(text));
    return;
  }
  report_drops(now, dropped);
}

// Lines dropped while the files could be written: more traffic than the
// disk took. Said at most once per retry interval, however long it lasts.
void AccessLogWriter::report_drops(std::int64_t now, std::uint64_t dropped) {
  if (dropped <= dropped_reported_) return;
  if (drops_reported_at_ && now < *drops_reported_at_ + retry_seconds_ && now >= *drops_reported_at_) return;
  const std::uint64_t count = dropped - dropped_reported_;
  dropped_reported_ = dropped;
  drops_reported_at_ = now;
  if (report_) report_(LogLevel::Warning, "访问日志积压超过上限，略去 " + std::to_string(count) + " 条记录");
}

}  // namespace qlws
