/*
 * Derives today's figures and the 24-hour and 30-day totals from a report's series, relying on
 * their oldest-first order.
 */
#include "main/traffic/stats/stats_summary.hpp"

#include <algorithm>
#include <numeric>

namespace qlws {

StatsSummary summarize(const StatsReport& report) {
  StatsSummary s;
  // Without any days, today's figures keep their zeros.
  if (!report.per_day.empty()) {
    const DayFigures& today = report.per_day.back();
    s.today_requests = today.requests;
    s.today_bytes = today.bytes;
    s.today_clients = today.clients;
    s.today_clients_estimated = today.clients_estimated;
    s.today_peak_connections = today.peak_connections;
  }
  // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
  s.requests_last_24_hours = std::accumulate(report.per_hour.begin(), report.per_hour.end(), std::uint64_t{0});
  s.peak_connections_last_24_hours =
      *std::ranges::max_element(report.peak_connections_per_hour);
  // With 90 days the loop starts at index 60; with 12 it takes all 12.
  const std::size_t days = std::min<std::size_t>(30, report.per_day.size());
  for (auto it = report.per_day.end() - static_cast<std::ptrdiff_t>(days); it != report.per_day.end(); ++it) {
    s.requests_last_30_days += it->requests;
  }
  return s;
}

}  // namespace qlws
