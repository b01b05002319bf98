/*
 * Turns one answered request into a log line when the log is enabled, a statistics entry and a
 * tick of a shared counter, and passes open-connection counts on to the same statistics.
 */
#include "main/traffic/service_recorder.hpp"

#include <algorithm>
#include <limits>

namespace qlws {

ServiceRecorder::ServiceRecorder(const ServiceId& service, std::uint16_t port, AccessLog& access_log,
                                 std::shared_ptr<ServiceStats> stats, std::atomic<std::uint64_t>& counted)
    : format_(service, port), access_log_(access_log), stats_(std::move(stats)), counted_(counted) {}

void ServiceRecorder::request_answered(const RequestRecord& record) {
  if (access_log_.enabled()) access_log_.add(record.unix_seconds, format_.line(record));
  stats_->record(record);
  counted_.fetch_add(1, std::memory_order_relaxed);
}

void ServiceRecorder::connections_open(std::size_t open, std::int64_t unix_seconds) {
  // Clamped before narrowing: a bare cast would turn 2^32 open connections into 0.
  const std::size_t most = std::numeric_limits<std::uint32_t>::max();
  stats_->connections_now(static_cast<std::uint32_t>(std::min(open, most)), unix_seconds);
}

}  // namespace qlws
