// The figures of a report that the console's table, its fuller text and the
// JSON form all show, derived in one place so that they agree.
#pragma once

#include <cstdint>
#include <string>

#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

struct StatsSummary {
  std::uint64_t today_requests = 0;
  std::uint64_t today_bytes = 0;
  std::uint64_t today_clients = 0;
  bool today_clients_estimated = false;
  std::uint32_t today_peak_connections = 0;
  // The 24 clock hours the chart shows, the hour now the last (so a little
  // more than the 1440 minutes ending now).
  std::uint64_t requests_last_24_hours = 0;
  std::uint32_t peak_connections_last_24_hours = 0;
  std::uint64_t requests_last_30_days = 0;   // today and the 29 days before
};

StatsSummary summarize(const StatsReport& report);

}  // namespace qlws
