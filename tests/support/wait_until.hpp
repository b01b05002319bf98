// Waiting in a test for what another thread or process brings about: the
// condition is checked again and again until it holds or a time limit
// passes, never a fixed sleep.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace qlws::test {

// Checks `done` until it holds; false when `limit` passed first. The pause
// between checks grows from 1 ms to 50 ms: a condition that comes soon is
// seen soon, and a long wait (another program starting under Wine) costs
// little. This thread only sleeps meanwhile: it pumps no messages.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds pause{1};
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace qlws::test
