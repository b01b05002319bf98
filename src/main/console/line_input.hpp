// Lines typed on stdin, read by a thread of their own so that the main loop
// can keep ticking while it waits. End of input never stops the program: a
// service's stdin is /dev/null.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qlws {

class LineInput {
 public:
  // Starts the reading thread (detached: it may sit in a read at exit).
  static std::shared_ptr<LineInput> start_stdin();

  // The next line, or nothing when none arrived within `wait` or wake() was called.
  std::optional<std::string> next(std::chrono::milliseconds wait);
  bool at_end() const;
  // Makes a waiting next() return at once, so that its caller can take other
  // work (a command sent with ctl). Any thread.
  void wake();

  // For tests and scripted use: feed lines by hand.
  void push(std::string line);
  void close();

  // Keeps the reading thread off the terminal while another program reads it
  // (an editor run in the foreground). hold_reading() returns once the thread
  // is not in a read. Only the Linux reader honours it.
  void hold_reading();
  void release_reading();

  // For the reading thread: a lock that keeps hold_reading() waiting while the
  // thread reads; it owns nothing while the reading is held.
  std::unique_lock<std::mutex> reading_turn();

 private:
  std::mutex gate_;
  bool held_ = false;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool ended_ = false;
  bool woken_ = false;
};

// The reading thread's body: lines of stdin into `input` until it ends, then
// input.close(). One file per platform.
void read_stdin_lines(LineInput& input);

}  // namespace qlws
