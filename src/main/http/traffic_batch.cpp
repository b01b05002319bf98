/*
 * Appends each request's line and visit to one text buffer under the batch's lock, then tells the
 * caller whether the UI thread needs an event or a wake. Listed bytes also count in a process-wide
 * total: push adds them, take and the destructor subtract them, so all three must measure alike.
 * After one refusal, lines are counted and visits tallied until take empties the batch.
 */
#include "main/http/traffic_batch.hpp"

namespace qlws {

TrafficBatch::~TrafficBatch() { all_waiting_ -= waiting_bytes(); }

bool TrafficBatch::Records::fits(std::size_t size) const {
  const std::size_t cost = sizeof(Record) + size;
  return !overflowing() && bytes() + cost <= kMaxWaitingBytes && all_waiting_.load() + cost <= kMaxWaitingBytesAll;
}

void TrafficBatch::Records::push(bool visit, LogLevel level, std::string_view bytes) {
  // The offset is read before the append below; the ceiling checked by fits keeps it within 32
  // bits.
  list.push_back(Record{visit, level, static_cast<std::uint32_t>(text.size()),
                        static_cast<std::uint32_t>(bytes.size())});
  text.append(bytes);
  all_waiting_ += sizeof(Record) + bytes.size();
}

// Once anything was left out, nothing more is listed: the note of the lines
// left out then stands after every line listed and before none.
void TrafficBatch::Records::add_line(LogLevel level, std::string_view line) {
  if (!fits(line.size())) {
    ++left_out;
    return;
  }
  push(false, level, line);
}

void TrafficBatch::Records::add_visit(std::string_view path) {
  if (fits(path.size())) {
    push(true, LogLevel::Info, path);
    return;
  }
  if (auto it = tallied.find(path); it != tallied.end()) {
    ++it->second;
  } else {
    tallied.emplace(std::string(path), 1);
  }
}

TrafficBatch::Added TrafficBatch::add(std::optional<LogLevel> level, std::string_view line,
                                      std::optional<std::string_view> visit) {
  const auto filling = filling_.lock();
  const std::size_t records_before = filling->list.size();
  const std::size_t bytes_before = filling->bytes();
  const bool empty_before = records_before == 0 && !filling->overflowing();
  if (level) filling->add_line(*level, line);
  if (visit) filling->add_visit(*visit);
  const std::size_t records_after = filling->list.size();
  const std::size_t bytes_after = filling->bytes();
  // Overflow counts as content: at the common ceiling an empty batch may list nothing, yet still
  // needs its event.
  if (empty_before && (records_after > 0 || filling->overflowing())) return Added::first;
  // Only the add that crosses a limit reports it: 2047 to 2049 records gives full, 2049 to 2051
  // does not.
  if ((records_before < kWakeRecords && records_after >= kWakeRecords) ||
      (bytes_before < kWakeBytes && bytes_after >= kWakeBytes)) {
    return Added::full;
  }
  return Added::waiting;
}

std::size_t TrafficBatch::waiting() const {
  return filling_.with([](const Records& filling) { return filling.list.size(); });
}

std::size_t TrafficBatch::waiting_bytes() const {
  return filling_.with([](const Records& filling) { return filling.bytes(); });
}

}  // namespace qlws
