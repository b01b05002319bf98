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
// before its answer goes out. When the batch fills up (kWakeRecords,
// kWakeBytes) the serving thread asks the UI thread to tick at once, so a
// flood of requests never piles up for a whole tick. Both sides keep their
// buffers from one batch to the next: a steady stream of requests allocates
// nothing.
//
// The UI thread can be held up all the same: writing to a stdout that does
// not drain (a paused terminal, a stalled pipe or journal), or in a dialog.
// So what waits has a ceiling, for each batch (kMaxWaitingBytes) and for
// all of them together (kMaxWaitingBytesAll, many sites flooded at once):
// past it the batch leaves lines out and counts them, and tallies visits by
// path instead of listing them. Visits are never left out; the UI thread gets, after the records
// listed, one line saying how many lines were left out, then the tallies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/guarded.hpp"
#include "main/http/service_id.hpp"
#include "main/log/left_out_note.hpp"
#include "main/log/log_level.hpp"

namespace qlws {

class TrafficBatch {
 public:
  explicit TrafficBatch(ServiceId service) : service_(std::move(service)) {}
  ~TrafficBatch();
  TrafficBatch(const TrafficBatch&) = delete;
  TrafficBatch& operator=(const TrafficBatch&) = delete;

  // The service whose requests these are, the service of every visit.
  const ServiceId& service() const { return service_; }

  // Records, or bytes, after which the UI thread is asked to take the batch
  // now. About a thousand requests: some 100 KB, and a few milliseconds of a
  // busy tick.
  static constexpr std::size_t kWakeRecords = 2048;
  static constexpr std::size_t kWakeBytes = 256 * 1024;
  // What the listed records may take, their bookkeeping included: in one
  // batch, and in all batches of the process together.
  static constexpr std::size_t kMaxWaitingBytes = 1024 * 1024;
  static constexpr std::size_t kMaxWaitingBytesAll = 8 * 1024 * 1024;

  // What the serving thread does after an add.
  enum class Added {
    waiting,  // nothing: the batch's event is queued already
    first,    // the batch was empty: send its ServiceTraffic event
    full,     // the batch just filled up: wake the UI thread
  };

  // Serving thread: one request's log line (if any) and visit (if any), the
  // line first.
  Added add(std::optional<LogLevel> level, std::string_view line, std::optional<std::string_view> visit);

  // UI thread: takes every record added so far and hands each on in order,
  // a line to on_line(level, text), a visit to on_visit(path, count); lines
  // left out as one line of their number, tallied visits last. Later records
  // wait for the next ServiceTraffic event.
  template <class OnLine, class OnVisit>
  void take(OnLine&& on_line, OnVisit&& on_visit);

  // What waits (for tests): records listed, and bytes they take, in this
  // batch and in all.
  std::size_t waiting() const;
  std::size_t waiting_bytes() const;
  static std::size_t waiting_bytes_all() { return all_waiting_.load(); }

 private:
  struct Record {
    bool visit = false;
    LogLevel level = LogLevel::Info;
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
  };
  // Tallied paths are looked up by view: a path tallied before costs nothing more.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  struct Records {
    std::vector<Record> list;
    std::string text;
    std::uint64_t left_out = 0;
    std::unordered_map<std::string, std::uint64_t, PathHash, std::equal_to<>> tallied;
    bool overflowing() const { return left_out > 0 || !tallied.empty(); }
    std::size_t bytes() const { return text.size() + list.size() * sizeof(Record); }
    void clear() {
      list.clear();
      text.clear();
      left_out = 0;
      tallied.clear();
    }
    // Whether a record of `size` bytes may still be listed.
    bool fits(std::size_t size) const;
    void push(bool visit, LogLevel level, std::string_view bytes);
    void add_line(LogLevel level, std::string_view line);
    void add_visit(std::string_view path);
  };

  // Bytes listed in all batches, not yet taken.
  inline static std::atomic<std::size_t> all_waiting_{0};

  const ServiceId service_;
  Guarded<Records> filling_;
  // The UI thread's buffer, lent out while its records are handed on.
  Records spare_;
};

template <class OnLine, class OnVisit>
void TrafficBatch::take(OnLine&& on_line, OnVisit&& on_visit) {
  Records taken = std::move(spare_);
  taken.clear();
  filling_.with([&taken](Records& filling) { std::swap(taken, filling); });
  all_waiting_ -= taken.bytes();
  const std::string_view text = taken.text;
  for (const Record& record : taken.list) {
    const std::string_view bytes = text.substr(record.begin, record.size);
    if (record.visit) {
      on_visit(bytes, std::uint64_t{1});
    } else {
      on_line(record.level, bytes);
    }
  }
  if (taken.left_out > 0) on_line(LogLevel::Info, std::string_view(left_out_note(taken.left_out)));
  for (const auto& [path, count] : taken.tallied) on_visit(std::string_view(path), count);
  taken.clear();
  spare_ = std::move(taken);
}

}  // namespace qlws
