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

  // The next line, or nothing when none arrived within `wait`.
  std::optional<std::string> next(std::chrono::milliseconds wait);
  bool at_end() const;

  // For tests and scripted use: feed lines by hand.
  void push(std::string line);
  void close();

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool ended_ = false;
};

}  // namespace qlws
