// What the statistics tests share: requests made up from a time, a client
// and a visit, the times they are counted at, the minutes a subject keeps,
// and a directory for the statistics file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include "main/traffic/request_record.hpp"
#include "main/traffic/stats/stats_bounds.hpp"
#include "main/traffic/stats/stats_clock.hpp"
#include "main/traffic/stats/stats_file.hpp"
#include "main/traffic/stats/traffic_stats.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

// 2024-03-10 00:00:00 in UTC+8 (2024-03-09 16:00:00 UTC), day 19792.
inline constexpr std::int64_t kMidnight = 1'710'000'000;
inline constexpr std::int64_t kDay = 19792;
inline constexpr std::int64_t kHour = 3600;
inline constexpr std::int64_t kMinute = 60;
inline constexpr std::int64_t kDaySeconds = 86400;

// Client number `n` as the IPv4 address 10.x.y.z.
inline PeerAddress client(std::uint32_t n, std::uint16_t port = 40000) {
  return PeerAddress::v4({10, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n)},
                         port);
}

inline RequestRecord request(std::int64_t unix_seconds, PeerAddress from, std::uint64_t body_bytes = 100,
                             std::optional<std::string_view> visit = std::nullopt) {
  RequestRecord r;
  r.unix_seconds = unix_seconds;
  r.client = from;
  r.method = "GET";
  r.target = visit ? *visit : std::string_view("/");
  r.status = visit ? 200 : 404;
  r.body_bytes = body_bytes;
  r.visit = visit;
  return r;
}

}  // namespace qlws::test

namespace qlws {
// Failures show a day's figures, not its bytes.
inline void PrintTo(const DayFigures& d, std::ostream* out) {
  *out << "{day " << d.day << ", requests " << d.requests << ", bytes " << d.bytes << ", clients " << d.clients
       << (d.clients_estimated ? " (estimated)" : "") << ", peak " << d.peak_connections << "}";
}
}  // namespace qlws

namespace qlws::test {

inline const ServiceId kList = ServiceId::list();
inline const StatsSubject kListSubject = StatsSubject::of_service(ServiceId::list());

// The requests per minute of `subject` in the 1440 minutes ending with the
// minute of `now`, oldest first, as its figures in a snapshot hold them
// (the report has only their sums per hour); zeros for a subject not counted.
inline std::array<std::uint32_t, kStatsMinutes> minutes_of(const TrafficStats& stats, const StatsSubject& subject,
                                                            std::int64_t now) {
  std::array<std::uint32_t, kStatsMinutes> minutes{};
  for (const ServiceFigures& service : stats.snapshot()) {
    if (service.id != subject.service) continue;
    const SubjectFigures* figures = &service.service;
    if (subject.is_file()) {
      const auto it = service.files.find(subject.file);
      if (it == service.files.end()) break;
      figures = &it->second;
    }
    const std::int64_t first = minute_of(clamped_stats_time(now)) - static_cast<std::int64_t>(kStatsMinutes) + 1;
    for (std::size_t i = 0; i < kStatsMinutes; ++i) {
      minutes[i] = figures->minutes.at(first + static_cast<std::int64_t>(i));
    }
  }
  return minutes;
}

// A directory of its own for the statistics file, with the paths of the
// file and of the copy a damaged one is kept as.
class StatsFileDir : public ::testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path path() const { return dir_ / kTrafficStatsFileName; }
  std::filesystem::path damaged() const { return dir_ / kDamagedTrafficStatsFileName; }
};

}  // namespace qlws::test
