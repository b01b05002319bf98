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

// Starts public address discovery as a front end does once its services
// are up, and ticks until the App uses the address that its discover option
// gives; false when that did not happen within `limit`.
inline bool discover_address_now(App& app, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  app.start_address_discovery(false);
  return tick_until(app, [&] { return app.address_source() == AddressSource::Discovered; }, limit);
}

}  // namespace qlws::test
