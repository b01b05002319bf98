// What the statistics know of one subject (a service, or one list file of
// the list service) at one moment, as the window's chart and the console's
// "stats" show it. A plain copy: made on the UI thread, drawn anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "main/traffic/stats/stats_subject.hpp"

namespace qlws {

// Days are counted in UTC+8, as the program's times are: day 0 is
// 1970-01-01 of that zone; an hour is an hour of that zone's clock.
struct DayFigures {
  std::int64_t day = 0;
  std::uint64_t requests = 0;
  std::uint64_t bytes = 0;
  std::uint64_t clients = 0;       // distinct client addresses
  bool clients_estimated = false;  // past the exact bound: an estimate
  std::uint32_t peak_connections = 0;  // services only; 0 for a list file
  bool operator==(const DayFigures&) const = default;
};

struct StatsReport {
  // Which subject it is, for a caller that looks it up again or a script
  // (the console's "stats --json").
  StatsSubject subject;
  // What it is about, for a title: "列表服务", "列表文件 servers.txt",
  // "站点 home".
  std::string title() const { return stats_title(subject); }
  // False for a list file: no connection figures.
  bool is_service() const { return !subject.is_file(); }
  // When it was made: Unix seconds, and the UTC+8 hour and day that the
  // last element of each series below is.
  std::int64_t made_at = 0;
  // Requests per hour of the clock, oldest first: the last is the hour now
  // (still counting), the first 23 hours before it.
  std::array<std::uint64_t, 24> per_hour{};
  // The peak of connections open at once in each of those hours.
  std::array<std::uint32_t, 24> peak_connections_per_hour{};
  // The last 90 days, oldest first, the last being today; days without
  // requests are there with zeros.
  std::vector<DayFigures> per_day;
  // Since the earliest request the statistics counted.
  std::uint64_t total_requests = 0;
  std::uint64_t total_bytes = 0;
  std::int64_t counting_since = 0;  // Unix seconds; 0: nothing counted yet
  bool operator==(const StatsReport&) const = default;
};

}  // namespace qlws
