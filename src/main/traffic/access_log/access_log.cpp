#include "main/traffic/access_log/access_log.hpp"

#include <utility>

#include "common/time/utc8.hpp"
#include "platform/thread_name.hpp"

namespace qlws {

AccessLog::AccessLog(AccessLogOptions options)
    : enabled_(options.days > 0),
      options_(std::move(options)),
      writer_(options_.folder, options_.days, options_.report, options_.retry_seconds) {
  if (enabled_) thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

AccessLog::~AccessLog() { stop(); }

std::int64_t AccessLog::now() const {
  return options_.clock ? options_.clock() : static_cast<std::int64_t>(unix_now_seconds());
}

void AccessLog::add(std::int64_t unix_seconds, std::string_view line) {
  if (!enabled_) return;
  const std::int64_t day = access_log_day(unix_seconds);
  const bool wake = shared_.with([&](Shared& shared) {
    if (shared.stopping || shared.pending.size() + shared.held + line.size() > options_.pending_limit) {
      ++shared.dropped;
      return false;
    }
    const bool below = shared.pending.size() < options_.write_threshold;
    shared.pending.add(day, line);
    // Only the add that crosses the threshold wakes the writer: during a
    // failed write's wait the buffer stays above it, and the writer is not
    // woken for every line.
    if (!below || shared.pending.size() < options_.write_threshold) return false;
    shared.write_soon = true;
    return true;
  });
  if (wake) wake_.notify_one();
}

void AccessLog::flush() {
  if (!enabled_) return;
  const std::uint64_t round = shared_.with([](Shared& shared) { return shared.finished ? 0 : ++shared.rounds_asked; });
  if (round == 0) return;
  wake_.notify_one();
  (void)shared_.wait(round_, [&](const Shared& shared) { return shared.rounds_done >= round || shared.finished; });
}

void AccessLog::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();  // wakes the writer's wait
  thread_.join();
}

std::uint64_t AccessLog::dropped() const {
  return shared_.with([](const Shared& shared) { return shared.dropped; });
}

std::uint64_t AccessLog::take_pending(PendingLines& batch, PendingLines& spare) {
  const std::uint64_t dropped = shared_.with([&](Shared& shared) {
    if (batch.empty()) {
      batch.swap(shared.pending);  // the steady state: the two buffers trade places
    } else {
      spare.swap(shared.pending);  // spare is empty: pending goes on in its buffer
    }
    shared.held = batch.size() + spare.size();
    return shared.dropped;
  });
  if (!spare.empty()) {
    batch.add(spare);
    spare.clear();  // keeps its capacity for the next swap
  }
  return dropped;
}

void AccessLog::run(std::stop_token stop) {
  set_current_thread_name("access-log");
  // Lines the writer took and could not write yet; they stay here, counted
  // in held, until a later try gets them in.
  PendingLines batch;
  // What the lock takes while a batch is still held: the serving threads'
  // lines change places with it and are appended to the batch outside the
  // lock, so an add() never waits for a copy of up to pending_limit bytes.
  PendingLines spare;
  writer_.keep_days(now());  // at start, before the first second of waiting
  for (;;) {
    bool last = false;
    std::uint64_t round = 0;
    {
      auto shared = shared_.wait_for(wake_, stop, options_.write_interval, [](const Shared& s) {
        return s.write_soon || s.rounds_asked != s.rounds_done;
      });
      shared->write_soon = false;
      // Adds are refused from here on, so none comes after the last take.
      last = shared->stopping = stop.stop_requested();
      round = shared->rounds_asked;
    }

    const std::int64_t now_seconds = now();
    writer_.keep_days(now_seconds);
    if (last || writer_.may_write(now_seconds)) {
      const std::uint64_t dropped = take_pending(batch, spare);
      writer_.write(batch, now_seconds, dropped);
    }

    shared_.with([&](Shared& shared) {
      shared.held = batch.size();
      shared.rounds_done = round;
      shared.finished = last;
    });
    round_.notify_all();
    if (last) return;
  }
}

}  // namespace qlws
