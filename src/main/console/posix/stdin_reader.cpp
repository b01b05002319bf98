// Lines of stdin, read only while the terminal is ours: a foreground editor
// shares the terminal, and a blocked read here would take its keystrokes and
// turn them into commands. So the thread waits with poll() and reads only
// what is already there, and only while the reading is not held.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "main/console/line_input.hpp"

namespace qlws {

namespace {

constexpr int kPollMillis = 200;

void push_complete_lines(LineInput& input, std::string& pending) {
  std::size_t start = 0;
  for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = pending.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    input.push(std::move(line));
  }
  pending.erase(0, start);
}

}  // namespace

void read_stdin_lines(LineInput& input) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd wanted{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&wanted, 1, kPollMillis);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t got = 0;
    {
      auto turn = input.reading_turn();
      if (!turn.owns_lock()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMillis));
        continue;
      }
      // poll() said there is input and nobody else reads now: this returns at once.
      got = read(STDIN_FILENO, buffer, sizeof buffer);
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    push_complete_lines(input, pending);
  }
  pending.push_back('\n');  // a last line without its line break
  if (pending.size() > 1) push_complete_lines(input, pending);
  input.close();
}

}  // namespace qlws
