// The traffic statistics as JSON for scripts (the headless edition's
// "stats --json"). Key names are lower_snake_case and stay as they are:
// a script may rely on them. Each subject is an object of
//   kind ("list_service", "list_file", "site"), name (the file's key or the
//   site's name, "" for the list service), title, made_at, counting_since,
//   total_requests, total_bytes, today_requests, today_bytes, today_clients,
//   today_clients_estimated, today_peak_connections, requests_last_24_hours,
//   peak_connections_last_24_hours, requests_last_30_days,
//   per_hour: 24 of {hour_start, requests, peak_connections}, oldest first,
//   per_day: 90 of {date, day_start, requests, bytes, clients,
//                   clients_estimated, peak_connections}, oldest first;
// times are Unix seconds, dates and hours those of UTC+8.
#pragma once

#include <span>
#include <string>

#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

// {"subjects":[…]} on one line, with a line break at the end.
std::string stats_json_text(std::span<const StatsReport> reports);
// One subject's object on one line, with a line break at the end.
std::string stats_report_json_text(const StatsReport& report);

}  // namespace qlws
