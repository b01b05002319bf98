/*
 * Turns a statistics report into what the window shows. report_figures() formats the numbers of
 * summarize() and the report's own totals as label and value texts, and daily_requests() cuts the
 * chart's series out of the report's days. Neither function changes the report or keeps state.
 */
#include "main/traffic/stats/report_figures.hpp"

#include <algorithm>

#include "main/traffic/stats/chart_layout.hpp"
#include "main/traffic/stats/stats_clock.hpp"
#include "main/traffic/stats/stats_summary.hpp"

namespace qlws {

std::vector<std::uint64_t> daily_requests(const StatsReport& report, std::size_t days) {
  std::vector<std::uint64_t> series(days, 0);
  const std::size_t kept = std::min(days, report.per_day.size());
  // Lines both ends up on today. With 30 days asked and 3 held, kept is 3 and entries 27 to 29 are
  // filled; with 90 held, reading starts at day 60.
  const std::size_t first = report.per_day.size() - kept;
  for (std::size_t i = 0; i < kept; ++i) series[days - kept + i] = report.per_day[first + i].requests;
  return series;
}

std::vector<ReportFigure> report_figures(const StatsReport& report) {
  const StatsSummary s = summarize(report);
  std::string total = grouped_count_text(report.total_requests);
  // A counting_since of 0 means nothing has been counted yet; without the test the text would name
  // a day in 1970.
  if (report.counting_since != 0) total += "（自 " + utc8_date_text(utc8_day(report.counting_since)) + " 起）";
  std::vector<ReportFigure> figures = {
      {"今日请求", grouped_count_text(s.today_requests)},
      {"今日访客", (s.today_clients_estimated ? "约" : "") + grouped_count_text(s.today_clients)},
      {"近24小时请求", grouped_count_text(s.requests_last_24_hours)},
      {"近30天请求", grouped_count_text(s.requests_last_30_days)},
      {"总请求", std::move(total)},
      {"总流量", byte_total_text(report.total_bytes)},
  };
  if (report.is_service()) figures.push_back({"今日峰值并发", grouped_count_text(s.today_peak_connections)});
  return figures;
}

}  // namespace qlws
