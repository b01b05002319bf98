// Helpers of the command tests: settings logged in to the fake cloud service,
// waiting for what worker threads report, and service ports free right now.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "main/app/app.hpp"
#include "main/sites/port_rules.hpp"
#include "platform/port_probe.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/fake_ui.hpp"

namespace qlws::test {

// Logged in (cloud_mode and a token) to `cloud`, with its addresses.
inline AppConfig logged_in_config(FakeCloudService& cloud, AppConfig config = {}) {
  config.cloud_mode = true;
  config.list_token = cloud.issue_token();
  config.api_base = cloud.api_base();
  config.cloud_base = cloud.cloud_base();
  return config;
}

// Ticks the App until `done` holds; gives up (false) after half a minute, so
// a worker that never reports fails the test instead of hanging it.
inline bool tick_until(App& app, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    app.tick();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline bool has_line(const FakeUi& ui, std::string_view text) {
  const auto lines = ui.line_texts();
  return std::ranges::find(lines, text) != lines.end();
}

inline bool has_line_starting(const FakeUi& ui, std::string_view prefix) {
  return std::ranges::any_of(ui.line_texts(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// A port of the service range that nothing listens on at this moment. The
// search starts at a random port, so test programs running side by side
// seldom reach for the same one.
inline std::uint16_t free_service_port(const std::set<std::uint16_t>& avoid = {}) {
  constexpr int kCount = kServicePortHigh - kServicePortLow + 1;
  static std::mt19937 random{std::random_device{}()};
  const int start = std::uniform_int_distribution<int>(0, kCount - 1)(random);
  for (int i = 0; i < kCount; ++i) {
    const auto port = static_cast<std::uint16_t>(kServicePortLow + (start + i) % kCount);
    if (!avoid.contains(port) && port_is_free(port)) return port;
  }
  ADD_FAILURE() << "no free port in the service range";
  return 0;
}

}  // namespace qlws::test
