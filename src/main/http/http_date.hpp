// The Date header's form (IMF-fixdate, e.g. "Sun, 06 Nov 1994 08:49:37 GMT").
#pragma once

#include <cstdint>
#include <string>

namespace qlws {

inline constexpr std::size_t kHttpDateLength = 29;

// `unix_seconds` since 1970-01-01 00:00 UTC, written as IMF-fixdate.
std::string format_http_date(std::int64_t unix_seconds);

}  // namespace qlws
