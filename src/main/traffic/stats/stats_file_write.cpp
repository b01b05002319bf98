// Writing the statistics file: only what is not zero, each service and each
// list file on a line of its own.
#include "main/traffic/stats/stats_file_text.hpp"

#include <nlohmann/json.hpp>

namespace qlws {

namespace {

using Json = nlohmann::ordered_json;

// One line without indentation, with Chinese text left as it is. Bytes that are not valid UTF-8
// are replaced; with the library's default handler a single such name would throw and stop the
// whole save.
std::string dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The counts of the minutes kept, oldest first, with runs of empty minutes
// as one negative number and the empty minutes before the first request left out.
Json minutes_json(const SubjectFigures& f) {
  // The ring must not be empty: kNoPeriod is the smallest 64-bit number, and the loop's first
  // minute would overflow. subject_json() tests for that.
  const std::int64_t end = f.minutes.newest();
  Json counts = Json::array();
  std::int64_t zeros = 0;
  for (std::int64_t m = end - PeriodRing<std::uint32_t, kStatsMinutes>::kLength + 1; m <= end; ++m) {
    const std::uint32_t count = f.minutes.at(m);
    if (count == 0) {
      // Empty minutes count only once a request has been written, which drops the leading ones.
      // Minutes 97 to 100 holding 3, 0, 0, 5 become [3,-2,5], and the reader finds the first
      // minute again from end and the length.
      if (!counts.empty()) ++zeros;
      continue;
    }
    if (zeros > 0) counts.push_back(-zeros);
    zeros = 0;
    counts.push_back(count);
  }
  if (zeros > 0) counts.push_back(-zeros);
  return Json{{"end", end}, {"counts", std::move(counts)}};
}

Json days_json(const SubjectFigures& f) {
  Json rows = Json::array();
  const std::int64_t end = f.days.newest();
  for (std::int64_t d = end - PeriodRing<DaySlot, kStatsDays>::kLength + 1; d <= end; ++d) {
    const DayFigures day = f.day_figures(d);
    // Days without any figure get no row. The reader restores the gap by itself, as slot() empties
    // the days it passes.
    if (day.requests == 0 && day.bytes == 0 && day.clients == 0 && day.peak_connections == 0) continue;
    rows.push_back(Json::array({d, day.requests, day.bytes, day.clients, day.clients_estimated ? 1 : 0,
                                day.peak_connections}));
  }
  return rows;
}

Json peak_hours_json(const SubjectFigures& f) {
  Json rows = Json::array();
  const std::int64_t end = f.peak_hours.newest();
  for (std::int64_t h = end - PeriodRing<std::uint32_t, kStatsHours>::kLength + 1; h <= end; ++h) {
    // Hours without a peak must be left out, since the reader refuses a row with 0.
    if (const std::uint32_t peak = f.peak_hours.at(h); peak > 0) rows.push_back(Json::array({h, peak}));
  }
  return rows;
}

// Writes either the sketch or the exact hashes, never both, as read_clients() demands.
Json clients_json(const SubjectFigures& f) {
  Json clients{{"day", f.clients_day}};
  if (const auto& sketch = f.clients.sketch()) {
    clients["sketch"] = sketch->registers_text();
    return clients;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string exact;
  // The order matters: exact_hashes() refuses a list that is not strictly ascending.
  for (std::uint64_t hash : f.clients.exact_sorted()) {
    // From the highest four bits to the lowest, leading zeros included, so each hash takes exactly
    // 16 digits: 31 becomes "000000000000001f".
    for (int shift = 60; shift >= 0; shift -= 4) exact += kHex[(hash >> shift) & 0xF];
  }
  clients["exact"] = std::move(exact);
  return clients;
}

Json subject_json(const SubjectFigures& f) {
  Json j{{"counting_since", f.counting_since},
         {"last_request", f.last_request},
         {"total_requests", f.total_requests},
         {"total_bytes", f.total_bytes}};
  // An empty ring is left out altogether; the functions called here count back from newest() and
  // need a real period.
  if (f.minutes.newest() != kNoPeriod) j["minutes"] = minutes_json(f);
  if (f.days.newest() != kNoPeriod) j["days"] = days_json(f);
  if (f.peak_hours.newest() != kNoPeriod) j["peak_hours"] = peak_hours_json(f);
  if (f.clients_day != kNoPeriod) j["clients"] = clients_json(f);
  return j;
}

// Joins compact pieces by hand, because the line breaks between the files are not something a
// single compact dump can give.
std::string service_text(const ServiceFigures& s) {
  Json head = s.id.is_list() ? Json{{"service", "list"}} : Json{{"service", "site"}, {"site", s.id.site}};
  std::string text = dumped(head);
  text.pop_back();  // the closing brace: the figures follow
  text += ",\"figures\":" + dumped(subject_json(s.service));
  if (s.id.is_list()) {
    text += ",\"files\":{";
    bool first = true;
    for (const auto& [key, figures] : s.files) {
      text += first ? "\n" : ",\n";
      first = false;
      // The key is dumped as a JSON string too, so that quotes and backslashes in it are escaped.
      text += dumped(Json(key)) + ":" + dumped(subject_json(figures));
    }
    text += "}";
  }
  return text + "}";
}

}  // namespace

// Takes the services by value, as it ages them before writing.
std::string stats_file_text(std::vector<ServiceFigures> services, std::int64_t now_unix_seconds) {
  std::string text = dumped(Json{{"format", kStatsFileFormat},
                                 {"version", kStatsFileVersion},
                                 {"saved_at", now_unix_seconds}});
  text.pop_back();
  text += ",\"services\":[";
  for (std::size_t i = 0; i < services.size(); ++i) {
    services[i].age_to(now_unix_seconds);
    text += i == 0 ? "\n" : ",\n";
    text += service_text(services[i]);
  }
  // With no services this still closes an empty array, so the text stays valid JSON.
  return text + "\n]}\n";
}

}  // namespace qlws
