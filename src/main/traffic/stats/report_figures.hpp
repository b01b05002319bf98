// What the statistics window shows of a report besides its charts: the
// figures as (label, value) texts in the order the window places them, and
// the series its day chart draws. Portable, tested on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

struct ReportFigure {
  std::string label;
  std::string value;
  bool operator==(const ReportFigure&) const = default;
};

// "今日请求", "今日访客" ("约" before an estimate), "近24小时请求" (the hours'
// sum), "近30天请求", "总请求" (with "（自 YYYY-MM-DD 起）" once counting has
// begun), "总流量", and for a service "今日峰值并发". Today is the last day of
// the report; a report without days has zeros for today.
std::vector<ReportFigure> report_figures(const StatsReport& report);

// The requests of the last `days` days, oldest first, the last being today;
// zeros in front when the report holds fewer days.
std::vector<std::uint64_t> daily_requests(const StatsReport& report, std::size_t days);

inline constexpr std::size_t kChartDays = 30;

}  // namespace qlws
