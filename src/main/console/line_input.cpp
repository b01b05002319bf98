/*
 * Queues lines between a reading thread and a consumer that waits with a time limit. mutex_ guards
 * the queue and its flags. gate_ guards only held_, so a reader blocked while holding it does not
 * stall next() or push().
 */
#include "main/console/line_input.hpp"

#include <thread>

#include "platform/thread_name.hpp"

namespace qlws {

std::shared_ptr<LineInput> LineInput::start_stdin() {
  auto input = std::make_shared<LineInput>();
  std::thread([input] {
    set_current_thread_name("stdin");
    read_stdin_lines(*input);
  }).detach();
  return input;
}

std::optional<std::string> LineInput::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // A wake() made before this call still counts, and one return uses it up even when a line is
  // handed out. close() does not cut the wait short.
  ready_.wait_for(lock, wait, [&] { return !lines_.empty() || woken_; });
  woken_ = false;
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

bool LineInput::at_end() const {
  std::lock_guard lock(mutex_);
  return ended_ && lines_.empty();
}

void LineInput::push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  ready_.notify_all();
}

void LineInput::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  ready_.notify_all();
}

void LineInput::close() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ready_.notify_all();
}

void LineInput::hold_reading() {
  std::lock_guard gate(gate_);
  held_ = true;
}

void LineInput::release_reading() {
  std::lock_guard gate(gate_);
  held_ = false;
}

std::unique_lock<std::mutex> LineInput::reading_turn() {
  std::unique_lock gate(gate_);
  // The lock goes back unowned here, so the caller must test it before reading.
  if (held_) gate.unlock();
  return gate;
}

}  // namespace qlws
