#include "main/traffic/stats/report_figures.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "common/time/utc8.hpp"
#include "main/traffic/stats/chart_layout.hpp"

namespace qlws {

namespace {

std::string date_text(std::int64_t unix_seconds) {
  const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(unix_seconds, 0));
  const CivilTime t = to_utc8(ticks_from_unix_seconds(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(t.year), t.month, t.day);
  return text;
}

}  // namespace

std::vector<std::uint64_t> daily_requests(const StatsReport& report, std::size_t days) {
  std::vector<std::uint64_t> series(days, 0);
  const std::size_t kept = std::min(days, report.per_day.size());
  const std::size_t first = report.per_day.size() - kept;
  for (std::size_t i = 0; i < kept; ++i) series[days - kept + i] = report.per_day[first + i].requests;
  return series;
}

std::vector<ReportFigure> report_figures(const StatsReport& report) {
  const DayFigures today = report.per_day.empty() ? DayFigures{} : report.per_day.back();
  const std::vector<std::uint64_t> month = daily_requests(report, kChartDays);
  const std::uint64_t hours = std::accumulate(report.per_hour.begin(), report.per_hour.end(), std::uint64_t{0});
  std::string total = grouped_count_text(report.total_requests);
  if (report.counting_since != 0) total += "（自 " + date_text(report.counting_since) + " 起）";
  std::vector<ReportFigure> figures = {
      {"今日请求", grouped_count_text(today.requests)},
      {"今日访客", (today.clients_estimated ? "约" : "") + grouped_count_text(today.clients)},
      {"近24小时请求", grouped_count_text(hours)},
      {"近30天请求", grouped_count_text(std::accumulate(month.begin(), month.end(), std::uint64_t{0}))},
      {"总请求", std::move(total)},
      {"总流量", byte_total_text(report.total_bytes)},
  };
  if (report.is_service) figures.push_back({"今日峰值并发", grouped_count_text(today.peak_connections)});
  return figures;
}

}  // namespace qlws
