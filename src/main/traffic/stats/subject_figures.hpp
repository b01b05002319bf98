// The figures of one subject (a service, or one list file) and the counting
// of one request or one connection count into them. Plain data without a
// lock: the service's shard (traffic_stats.hpp) guards it, and copies of it
// are what the statistics file is written from and read into.
#pragma once

#include <cstdint>
#include <optional>

#include "main/traffic/stats/client_counter.hpp"
#include "main/traffic/stats/period_ring.hpp"
#include "main/traffic/stats/stats_bounds.hpp"
#include "main/traffic/stats/stats_report.hpp"

namespace qlws {

// One UTC+8 day of a subject. `clients` is set when the day is over (or
// taken from the file); while the day is the one the ClientCounter counts,
// the counter has the number.
struct DaySlot {
  std::uint64_t requests = 0;
  std::uint64_t bytes = 0;
  std::uint64_t clients = 0;
  bool clients_estimated = false;
  std::uint32_t peak_connections = 0;
  bool operator==(const DaySlot&) const = default;
};

struct SubjectFigures {
  explicit SubjectFigures(std::size_t exact_clients) : clients(exact_clients) {}

  PeriodRing<std::uint32_t, kStatsMinutes> minutes;          // requests
  PeriodRing<DaySlot, kStatsDays> days;
  PeriodRing<std::uint32_t, kStatsHours> peak_hours;         // services only
  // The distinct clients of the day `clients_day` (kNoPeriod: none yet).
  ClientCounter clients;
  std::int64_t clients_day = kNoPeriod;
  std::uint64_t total_requests = 0;
  std::uint64_t total_bytes = 0;
  std::int64_t counting_since = 0;  // Unix seconds of the earliest request; 0: none yet
  std::int64_t last_request = 0;    // Unix seconds of the newest request: which file goes first

  // One request answered at `unix_seconds` with a body of `bytes`, from the
  // client with this client_hash (none when the address is not known).
  void record(std::int64_t unix_seconds, std::uint64_t bytes, std::optional<std::uint64_t> client);
  // `open` connections open at once at `unix_seconds`.
  void note_connections(std::int64_t unix_seconds, std::uint32_t open);
  // Drops what is no longer among the periods ending with `unix_seconds`, and
  // closes the count of clients of a day that is over.
  void age_to(std::int64_t unix_seconds);

  // The figures of `day` with its clients, live for the day being counted.
  DayFigures day_figures(std::int64_t day) const;
  // Everything StatsReport holds of this subject at `now_unix_seconds` but
  // the subject.
  void fill(StatsReport& report, std::int64_t now_unix_seconds) const;

  bool operator==(const SubjectFigures&) const = default;

 private:
  // The slot of `day`, after closing the count of clients of an earlier day.
  DaySlot* day_slot(std::int64_t day);
  void close_clients_before(std::int64_t day);
};

}  // namespace qlws
