// The text of the statistics file (访问统计.json) and its reading back. One
// JSON document of version kStatsFileVersion:
//
//   {"format":"quorlo-traffic-stats","version":1,"saved_at":<unix s>,
//    "services":[{"service":"list","figures":<subject>,"files":{"<key>":<subject>,…}},
//                {"service":"site","site":"<name>","figures":<subject>},…]}
//
// and a <subject> holds only what is not zero (docs/traffic_stats.md):
//
//   {"counting_since":s,"last_request":s,"total_requests":n,"total_bytes":n,
//    "minutes":{"end":<minute>,"counts":[n,…,-k,…]},   // -k: k minutes without requests
//    "days":[[<day>,requests,bytes,clients,estimated 0|1,peak connections],…],
//    "peak_hours":[[<hour>,peak],…],
//    "clients":{"day":<day>,"exact":"<16 hex digits per client>"} or
//              {"day":<day>,"sketch":"<4096 register characters>"}}
//
// Minutes and hours are numbered from the Unix epoch, days in UTC+8
// (stats_clock.hpp). Both directions first age the figures to "now", so
// what is older than its ring keeps is dropped by time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "main/traffic/stats/service_figures.hpp"

namespace qlws {

inline constexpr std::string_view kStatsFileFormat = "quorlo-traffic-stats";
inline constexpr std::int64_t kStatsFileVersion = 1;

std::string stats_file_text(std::vector<ServiceFigures> services, std::int64_t now_unix_seconds);

// The services the text holds, aged to `now_unix_seconds` and trimmed to the
// bounds (the files and sites requested least recently go first); or why the
// text is not such a file, in Chinese, for one line of the log.
Result<std::vector<ServiceFigures>> read_stats_file_text(std::string_view text, std::int64_t now_unix_seconds);

}  // namespace qlws
