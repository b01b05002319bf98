// The traffic sink of one run of a service: each answered request becomes a
// line of the access log and a count in the service's statistics. Used by
// that service's serving thread alone (its line format is not shared); the
// access log and the statistics it feeds must outlive the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "main/http/service_id.hpp"
#include "main/traffic/access_log/access_line.hpp"
#include "main/traffic/access_log/access_log.hpp"
#include "main/traffic/stats/traffic_stats.hpp"
#include "main/traffic/traffic_sink.hpp"

namespace qlws {

class ServiceRecorder final : public TrafficSink {
 public:
  // `port`: the one the service listens on, as the access log names it.
  // `counted` goes up by one for every request (for the saves' "anything new").
  ServiceRecorder(const ServiceId& service, std::uint16_t port, AccessLog& access_log,
                  std::shared_ptr<ServiceStats> stats, std::atomic<std::uint64_t>& counted);

  void request_answered(const RequestRecord& record) override;
  void connections_open(std::size_t open, std::int64_t unix_seconds) override;

 private:
  AccessLineFormat format_;
  AccessLog& access_log_;
  std::shared_ptr<ServiceStats> stats_;
  std::atomic<std::uint64_t>& counted_;
};

}  // namespace qlws
