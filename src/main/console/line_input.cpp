#include "main/console/line_input.hpp"

#include <iostream>
#include <thread>

namespace qlws {

std::shared_ptr<LineInput> LineInput::start_stdin() {
  auto input = std::make_shared<LineInput>();
  std::thread([input] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      input->push(line);
    }
    input->close();
  }).detach();
  return input;
}

std::optional<std::string> LineInput::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, wait, [&] { return !lines_.empty(); });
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

void LineInput::close() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ready_.notify_all();
}

}  // namespace qlws
