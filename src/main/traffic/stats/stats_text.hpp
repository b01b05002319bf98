// The traffic statistics as text for a terminal (the headless edition's
// "stats"): a table of subjects, and the fuller text of one. Pure functions
// of reports; columns are aligned by display width (a CJK character takes
// two columns).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

// The 24 hours as one line of 24 characters, one per hour: "▁" to "█" scaled
// to the busiest hour (which is "█"; any hour with a request is at least
// "▁"), and a space for an hour without requests, so that a quiet hour is
// never taken for a slow one. All hours zero: 24 spaces.
std::string hour_chart(const std::array<std::uint64_t, 24>& per_hour);

// Columns 名称, 今日请求, 今日访客, 近24小时, 近30天, 总请求, 总流量; the
// name left-aligned, the figures right-aligned; an estimated visitor count
// reads "约4873". No reports: one line saying so.
std::string stats_table_text(std::span<const StatsReport> reports);

// Several lines on one subject: since when, totals, today, the last 24
// hours and 30 days, the connection peaks (services only) and the hour chart.
std::string stats_detail_text(const StatsReport& report);

}  // namespace qlws
