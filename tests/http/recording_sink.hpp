// A traffic sink that keeps copies of what the serving thread hands it, for
// tests to read from their own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/traffic/traffic_sink.hpp"
#include "support/wait_until.hpp"

namespace qlws::test {

// A RequestRecord that owns its texts, and the thread that made it.
struct KeptRecord {
  std::int64_t unix_seconds = 0;
  PeerAddress client;
  std::string method;
  std::string target;
  unsigned version = 0;
  unsigned status = 0;
  std::uint64_t body_bytes = 0;
  std::string referer;
  std::string user_agent;
  // Empty when the record carried no visit, which differs from a visit with an empty text.
  std::optional<std::string> visit;
  std::thread::id thread;
};

// The serving thread writes while a test reads, so both sides take the one mutex and readers get
// copies.
class RecordingSink final : public TrafficSink {
 public:
  void request_answered(const RequestRecord& record) override {
    // The texts are copied before the lock is taken, so the lock is held only for the push.
    KeptRecord kept{record.unix_seconds,
                    record.client,
                    std::string(record.method),
                    std::string(record.target),
                    record.version,
                    record.status,
                    record.body_bytes,
                    std::string(record.referer),
                    std::string(record.user_agent),
                    record.visit ? std::optional<std::string>(*record.visit) : std::nullopt,
                    std::this_thread::get_id()};
    const std::lock_guard lock(mutex_);
    records_.push_back(std::move(kept));
  }

  void connections_open(std::size_t open, std::int64_t unix_seconds) override {
    // One lock covers the three pushes, so index i in counts_, count_seconds_ and count_threads_
    // belongs to the same call.
    const std::lock_guard lock(mutex_);
    counts_.push_back(open);
    count_seconds_.push_back(unix_seconds);
    count_threads_.push_back(std::this_thread::get_id());
  }

  // Returns a snapshot: records that arrive later do not change it, and a second call may return
  // more.
  std::vector<KeptRecord> records() const {
    const std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::size_t> counts() const {
    const std::lock_guard lock(mutex_);
    return counts_;
  }
  std::vector<std::int64_t> count_seconds() const {
    const std::lock_guard lock(mutex_);
    return count_seconds_;
  }
  std::vector<std::thread::id> count_threads() const {
    const std::lock_guard lock(mutex_);
    return count_threads_;
  }

  // Polls until `done` holds, for 10 s at most; whether it came to hold.
  bool wait_until(const std::function<bool(const RecordingSink&)>& done) const {
    // `done` runs without the lock held, so it can call records() or counts(), which lock the
    // non-recursive mutex themselves. The test:: prefix is needed because this member hides the
    // free function of the same name.
    return test::wait_until([&] { return done(*this); }, std::chrono::seconds(10));
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<KeptRecord> records_;
  std::vector<std::size_t> counts_;
  std::vector<std::int64_t> count_seconds_;
  std::vector<std::thread::id> count_threads_;
};

// Whole seconds of the system clock, the unit of unix_seconds, for a test to bracket a recorded
// time.
inline std::int64_t wall_second() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace qlws::test
