// The bounds of what the traffic statistics keep, in one place: together they
// bound the memory the statistics take and the size of their file
// (docs/traffic_stats.md works the worst case out).
#pragma once

#include <cstddef>

namespace qlws {

// Periods kept: the minutes of the last 24 hours, the clock hours of the same
// (connection peaks), the days of the last 90.
inline constexpr std::size_t kStatsMinutes = 1440;
inline constexpr std::size_t kStatsHours = 24;
inline constexpr std::size_t kStatsDays = 90;

// Distinct client addresses of one day are counted exactly up to this many,
// then estimated. A service counts more exactly than a list file: there are
// few services and up to kMaxListFileSubjects files, and the exact set is
// kept in the file until the day ends.
inline constexpr std::size_t kExactClientsPerService = 4096;
inline constexpr std::size_t kExactClientsPerListFile = 256;

// List files counted on their own. A request for a file past this bound
// still counts for the list service; the file counted that was requested
// least recently makes room for it.
inline constexpr std::size_t kMaxListFileSubjects = 128;

// Services counted: the list service and up to 31 sites. A new site past
// this bound takes the place of the site requested least recently (never the
// list service's).
inline constexpr std::size_t kMaxStatsServices = 32;

}  // namespace qlws
