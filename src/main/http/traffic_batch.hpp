// The traffic of one run of a service on its way to the UI thread: the log
// lines and the visits of the requests answered since the UI thread last
// took them, in the order they were served.
//
// The serving thread adds to the batch; when the batch turns from empty to
// not empty it sends one ServiceTraffic event for it through the service
// events' channel. The UI thread takes everything in the batch when that
// event comes up. So a busy server queues one event per tick, not one per
// request; the event stands in the channel where the first of its records
// was made, before the run's ServiceStopped; and a record is in the batch
// before its answer goes out. When the batch fills up (kWakeRecords) the
// serving thread asks the UI thread to tick at once, so a flood of requests
// never piles up for a whole tick. Both sides keep their buffers from one
// batch to the next: a steady stream of requests allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/log/log_level.hpp"

namespace qlws {

class TrafficBatch {
 public:
  explicit TrafficBatch(std::string label) : label_(std::move(label)) {}
  TrafficBatch(const TrafficBatch&) = delete;
  TrafficBatch& operator=(const TrafficBatch&) = delete;

  // The service's label ("列表" or "网页:{site}"), the label of every visit.
  const std::string& label() const { return label_; }

  // Records after which the UI thread is asked to take the batch now. About
  // a thousand requests: some 100 KB, and a few milliseconds of a busy tick.
  static constexpr std::size_t kWakeRecords = 2048;

  // What the serving thread does after an add.
  enum class Added {
    waiting,  // nothing: the batch's event is queued already
    first,    // the batch was empty: send its ServiceTraffic event
    full,     // the batch just reached kWakeRecords: wake the UI thread
  };

  // Serving thread: one request's log line (if any) and visit (if any), the
  // line first.
  Added add(std::optional<LogLevel> level, std::string_view line, std::optional<std::string_view> visit);

  // UI thread: takes every record added so far and hands each on in order,
  // a line to on_line(level, text), a visit to on_visit(path). Later records
  // wait for the next ServiceTraffic event.
  template <class OnLine, class OnVisit>
  void take(OnLine&& on_line, OnVisit&& on_visit);

  // Records waiting (for tests).
  std::size_t waiting() const;

 private:
  struct Record {
    bool visit = false;
    LogLevel level = LogLevel::Info;
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };
  struct Records {
    std::vector<Record> list;
    std::string text;
    void clear() {
      list.clear();
      text.clear();
    }
    void push(bool visit, LogLevel level, std::string_view bytes);
  };

  const std::string label_;
  mutable std::mutex mutex_;
  Records filling_;  // under the mutex
  // The UI thread's buffer, lent out while its records are handed on.
  Records spare_;
};

template <class OnLine, class OnVisit>
void TrafficBatch::take(OnLine&& on_line, OnVisit&& on_visit) {
  Records taken = std::move(spare_);
  taken.clear();
  {
    std::lock_guard lock(mutex_);
    std::swap(taken, filling_);
  }
  const std::string_view text = taken.text;
  for (const Record& record : taken.list) {
    const std::string_view bytes = text.substr(record.begin, record.size);
    if (record.visit) {
      on_visit(bytes);
    } else {
      on_line(record.level, bytes);
    }
  }
  taken.clear();
  spare_ = std::move(taken);
}

}  // namespace qlws
