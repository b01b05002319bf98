#include "main/http/traffic_batch.hpp"

namespace qlws {

void TrafficBatch::Records::push(bool visit, LogLevel level, std::string_view bytes) {
  list.push_back(Record{visit, level, static_cast<std::uint32_t>(text.size()),
                        static_cast<std::uint32_t>(bytes.size())});
  text.append(bytes);
}

TrafficBatch::Added TrafficBatch::add(std::optional<LogLevel> level, std::string_view line,
                                      std::optional<std::string_view> visit) {
  std::lock_guard lock(mutex_);
  const std::size_t before = filling_.list.size();
  if (level) filling_.push(false, *level, line);
  if (visit) filling_.push(true, LogLevel::Info, *visit);
  const std::size_t after = filling_.list.size();
  if (before == 0 && after > 0) return Added::first;
  if (before < kWakeRecords && after >= kWakeRecords) return Added::full;
  return Added::waiting;
}

std::size_t TrafficBatch::waiting() const {
  std::lock_guard lock(mutex_);
  return filling_.list.size();
}

}  // namespace qlws
