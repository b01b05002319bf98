#include "main/traffic/access_log/access_log.hpp"

#include <utility>

#include "common/time/utc8.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

AccessLog::AccessLog(AccessLogOptions options)
    : enabled_(options.days > 0),
      options_(std::move(options)),
      writer_(options_.folder, options_.days, options_.report, options_.retry_seconds) {
  if (enabled_) thread_ = std::thread([this] { run(); });
}

AccessLog::~AccessLog() { stop(); }

std::int64_t AccessLog::now() const {
  return options_.clock ? options_.clock() : static_cast<std::int64_t>(unix_now_seconds());
}

void AccessLog::add(std::int64_t unix_seconds, std::string_view line) {
  if (!enabled_) return;
  const std::int64_t day = access_log_day(unix_seconds);
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || pending_.size() + held_ + line.size() > options_.pending_limit) {
      ++dropped_;
      return;
    }
    const bool below = pending_.size() < options_.write_threshold;
    pending_.add(day, line);
    // Only the add that crosses the threshold wakes the writer: during a
    // failed write's wait the buffer stays above it, and the writer is not
    // woken for every line.
    if (below && pending_.size() >= options_.write_threshold) wake = write_soon_ = true;
  }
  if (wake) wake_.notify_one();
}

void AccessLog::flush() {
  if (!enabled_) return;
  std::unique_lock lock(mutex_);
  if (finished_) return;
  const std::uint64_t round = ++rounds_asked_;
  wake_.notify_one();
  round_.wait(lock, [&] { return rounds_done_ >= round || finished_; });
}

void AccessLog::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

std::uint64_t AccessLog::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void AccessLog::run() {
  set_current_thread_name("access-log");
  // Lines the writer took and could not write yet; they stay here, counted
  // in held_, until a later try gets them in.
  PendingLines batch;
  writer_.keep_days(now());  // at start, before the first second of waiting
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, options_.write_interval,
                   [&] { return stopping_ || write_soon_ || rounds_asked_ != rounds_done_; });
    write_soon_ = false;
    const bool last = stopping_;
    const std::uint64_t round = rounds_asked_;
    lock.unlock();

    const std::int64_t now_seconds = now();
    writer_.keep_days(now_seconds);
    if (last || writer_.may_write(now_seconds)) {
      lock.lock();
      if (batch.empty()) {
        batch.swap(pending_);  // the steady state: the two buffers trade places
      } else {
        batch.add(pending_);
        pending_.clear();
      }
      held_ = batch.size();
      const std::uint64_t dropped = dropped_;
      lock.unlock();
      writer_.write(batch, now_seconds, dropped);
    }

    lock.lock();
    held_ = batch.size();
    rounds_done_ = round;
    if (last) {
      finished_ = true;
      round_.notify_all();
      return;
    }
    round_.notify_all();
  }
}

}  // namespace qlws
