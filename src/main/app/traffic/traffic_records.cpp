#include "main/app/traffic/traffic_records.hpp"

#include <utility>

#include "common/time/utc8.hpp"
#include "main/traffic/service_recorder.hpp"

namespace qlws {

namespace {

AccessLogOptions access_log_options(const TrafficRecords::Options& options) {
  AccessLogOptions access;
  access.folder = access_log_folder(options.program_dir);
  access.days = options.access_log_days;
  access.report = options.report;
  access.clock = options.clock;
  return access;
}

}  // namespace

TrafficRecords::TrafficRecords(Options options)
    : options_(std::move(options)),
      file_(options_.program_dir),
      access_log_(access_log_options(options_)) {
  load_warning_ = file_.load(stats_, now());
}

std::int64_t TrafficRecords::now() const {
  return options_.clock ? options_.clock() : static_cast<std::int64_t>(unix_now_seconds());
}

std::shared_ptr<TrafficSink> TrafficRecords::sink_for(const ServiceId& service, std::uint16_t port) {
  return std::make_shared<ServiceRecorder>(service, port, access_log_, stats_.service(service), requests_);
}

bool TrafficRecords::save_due(std::chrono::steady_clock::time_point now, std::chrono::milliseconds interval) const {
  if (requests_.load(std::memory_order_relaxed) == saved_requests_) return false;
  return !saved_at_ || now - *saved_at_ >= interval;
}

std::optional<ToldLine> TrafficRecords::save(std::chrono::steady_clock::time_point now) {
  const std::uint64_t requests = requests_.load(std::memory_order_relaxed);
  if (requests == saved_requests_) return std::nullopt;
  saved_requests_ = requests;
  saved_at_ = now;
  const Status saved = file_.save(stats_, this->now());
  if (saved) {
    if (!std::exchange(save_failing_, false)) return std::nullopt;
    return ToldLine{LogLevel::Info, "访问统计已重新保存成功"};
  }
  if (std::exchange(save_failing_, true)) return std::nullopt;
  return ToldLine{LogLevel::Warning, saved.error()};
}

}  // namespace qlws
