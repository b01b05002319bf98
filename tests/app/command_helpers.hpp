// Helpers of the command tests: settings logged in to the fake cloud service,
// the log lines, waiting for what worker threads report, and service ports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "main/app/app.hpp"
#include "main/sites/port_rules.hpp"
#include "support/app_ticks.hpp"
#include "support/fake_cloud_service.hpp"
#include "support/fake_ui.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {

// Logged in (cloud_mode and a token) to `cloud`, with its addresses.
inline AppConfig logged_in_config(FakeCloudService& cloud, AppConfig config = {}) {
  config.cloud_mode = true;
  config.list_token = cloud.issue_token();
  config.api_base = cloud.api_base();
  config.cloud_base = cloud.cloud_base();
  return config;
}

inline bool has_line(const FakeUi& ui, std::string_view text) {
  const auto lines = ui.line_texts();
  return std::ranges::find(lines, text) != lines.end();
}

inline bool has_line_starting(const FakeUi& ui, std::string_view prefix) {
  return std::ranges::any_of(ui.line_texts(), [&](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace qlws::test
