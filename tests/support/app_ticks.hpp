// Ticking the App as a front end's timer does, until what a test waits for
// (a worker's report, a server's line) has come; bounded, so that a report
// that never comes fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "main/app/app.hpp"

namespace qlws::test {

// Ticks `app` until `done` holds; false once `limit` has passed without it.
inline bool tick_until(App& app, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    app.tick();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qlws::test
