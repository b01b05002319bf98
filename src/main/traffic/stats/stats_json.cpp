/*
 * Turns traffic reports into one-line JSON text for scripts. Each report becomes an ordered object
 * that mixes three sources: fields copied straight from the report, figures derived once by
 * summarize(), and two arrays for the hourly and daily series. Both public functions build their
 * objects through the same path and end in the same serializer, so a subject reads alike alone or
 * in the list.
 */
#include "main/traffic/stats/stats_json.hpp"

#include <nlohmann/json.hpp>

#include "main/traffic/stats/stats_clock.hpp"
#include "main/traffic/stats/stats_summary.hpp"

namespace qlws {

namespace {

using Json = nlohmann::ordered_json;

std::string_view kind_name(const StatsReport& r) {
  // The file test has to come first: a list file's subject also carries the list service's id, so
  // is_list() alone would report it as "list_service".
  if (r.subject.is_file()) return "list_file";
  return r.subject.service.is_list() ? "list_service" : "site";
}

std::string name_of(const StatsReport& r) {
  if (r.subject.is_file()) return r.subject.file;
  return r.subject.service.site;
}

Json per_hour_json(const StatsReport& r) {
  Json hours = Json::array();
  // The series holds no times of its own, so they are worked back from made_at, whose hour is the
  // last element. If that is hour 1000, first is 977 and index 23 gives 1000 again.
  const std::int64_t first = hour_of(clamped_stats_time(r.made_at)) - 23;
  for (std::size_t i = 0; i < r.per_hour.size(); ++i) {
    hours.push_back({{"hour_start", hour_start(first + static_cast<std::int64_t>(i))},
                     {"requests", r.per_hour[i]},
                     {"peak_connections", r.peak_connections_per_hour[i]}});
  }
  return hours;
}

Json per_day_json(const StatsReport& r) {
  Json days = Json::array();
  // Unlike the hours, each day brings its own number, so the array is as long as per_day and an
  // empty series gives [].
  for (const DayFigures& d : r.per_day) {
    days.push_back({{"date", utc8_date_text(d.day)},
                    {"day_start", utc8_day_start(d.day)},
                    {"requests", d.requests},
                    {"bytes", d.bytes},
                    {"clients", d.clients},
                    {"clients_estimated", d.clients_estimated},
                    {"peak_connections", d.peak_connections}});
  }
  return days;
}

Json report_json(const StatsReport& r) {
  const StatsSummary s = summarize(r);
  // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
  // writes the keys in the order listed here.
  return Json{{"kind", kind_name(r)},
              {"name", name_of(r)},
              {"title", r.title()},
              {"made_at", r.made_at},
              {"counting_since", r.counting_since},
              {"total_requests", r.total_requests},
              {"total_bytes", r.total_bytes},
              {"today_requests", s.today_requests},
              {"today_bytes", s.today_bytes},
              {"today_clients", s.today_clients},
              {"today_clients_estimated", s.today_clients_estimated},
              {"today_peak_connections", s.today_peak_connections},
              {"requests_last_24_hours", s.requests_last_24_hours},
              {"peak_connections_last_24_hours", s.peak_connections_last_24_hours},
              {"requests_last_30_days", s.requests_last_30_days},
              {"per_hour", per_hour_json(r)},
              {"per_day", per_day_json(r)}};
}

std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

}  // namespace

std::string stats_json_text(std::span<const StatsReport> reports) {
  // Starting from an explicit array makes an empty span print [] rather than null.
  Json subjects = Json::array();
  for (const StatsReport& r : reports) subjects.push_back(report_json(r));
  return dumped(Json{{"subjects", std::move(subjects)}});
}

std::string stats_report_json_text(const StatsReport& report) { return dumped(report_json(report)); }

}  // namespace qlws
