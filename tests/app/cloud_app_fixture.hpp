// An App whose cloud settings point at the fake cloud service, and the bounded
// wait for what the cloud workers send back. A test that starts a worker waits
// for its event before it ends, so no worker outlives the test's directory or
// the service.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "app_fixture.hpp"
#include "support/app_ticks.hpp"
#include "support/fake_cloud_service.hpp"

namespace qlws::test {

class CloudAppTest : public AppFixture {
 protected:
  static constexpr std::string_view kUser = FakeCloudService::kUsername;
  static constexpr std::string_view kPassword = FakeCloudService::kPassword;

  // Settings that use the fake service; logged in with a fresh token if asked.
  AppConfig cloud_config(bool logged_in) {
    AppConfig config;
    config.api_base = cloud_.api_base();
    config.cloud_base = cloud_.cloud_base();
    if (logged_in) {
      config.cloud_mode = true;
      config.list_token = cloud_.issue_token();
      config.cloud_username = std::string(kUser);
    }
    return config;
  }

  // Ticks the App until `done` holds, as the front end's timer would; gives up
  // (failing the test) after a minute.
  bool tick_until(const std::function<bool()>& done) {
    if (test::tick_until(*app_, done)) return true;
    ADD_FAILURE() << "the cloud worker did not report in time";
    return false;
  }

  bool has_line_starting(std::string_view start) const {
    for (const std::string& line : ui_.line_texts()) {
      if (line.starts_with(start)) return true;
    }
    return false;
  }
  bool tick_until_line(std::string_view start) {
    return tick_until([&] { return has_line_starting(start); });
  }

  std::string last_cloud_status() const {
    return ui_.cloud_statuses.empty() ? std::string() : ui_.cloud_statuses.back().first;
  }

  FakeCloudService cloud_;
};

}  // namespace qlws::test
