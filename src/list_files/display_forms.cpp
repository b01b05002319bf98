// The size and time columns of the list-file view.
#include <cstdio>

#include "common/time/utc8.hpp"
#include "list_files/catalogue.hpp"

namespace qlws {

std::string size_text(std::uint64_t bytes) {
  char buffer[64];
  // The unit is chosen from the exact byte count, before rounding: 1048575 gives "1024.0 KB" and
  // 1048576 gives "1.0 MB". MB is the largest unit, so 1073741824 gives "1024.0 MB".
  if (bytes < 1024) {
    std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1024 * 1024) {
    std::snprintf(buffer, sizeof buffer, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  }
  return buffer;
}

std::string time_text(std::uint64_t ticks) {
  // Ticks before 1970, zero included, show as "1970-01-01 08:00:00".
  const CivilTime t = to_utc8(ticks);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(t.year), t.month,
                t.day, t.hour, t.minute, t.second);
  return buffer;
}

}  // namespace qlws
