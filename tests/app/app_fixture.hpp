// An App over a temporary program directory with a scripted FakeUi, for tests
// of the commands. The public address is found before the test begins,
// without asking anyone, and the sites get ports of this test program's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/paths.hpp"
#include "main/app/app.hpp"
#include "main/app/startup.hpp"
#include "support/app_ticks.hpp"
#include "support/fake_ui.hpp"
#include "support/service_ports.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

// Queues `event` as a worker of the App's current session would send it.
inline void send_from_worker(const App& app, CloudEvent event) {
  const CloudReporter reporter(app.state().cloud_events.sender(), app.cloud_session().id());
  std::visit([&](auto& e) { reporter.send(std::move(e)); }, event);
}

class AppFixture : public ::testing::Test {
 protected:
  // Creates the directories and the App with `config` (saved first, its
  // cloud records too, so the file and the App agree). Call once per test.
  App& make_app(AppConfig config = {}) {
    auto made = prepare_directories(dir_.path());
    EXPECT_TRUE(made) << made.error();
    paths_ = *made;
    EXPECT_TRUE(save_config(config, paths_.program_dir));
    EXPECT_TRUE(update_config_file(paths_.program_dir, [&](AppConfig& file) {
      file.cloud_map = config.cloud_map;
      file.remote_cache = config.remote_cache;
    }));
    AppOptions options;
    options.discover_address = [this](HttpCancel&) { return discovered_; };
    options.address_retry_interval = address_retry_;
    options.address_recheck_interval = address_recheck_;
    options.autostart = autostart_;
    options.keep_alive = keep_alive_;
    options.startup_warnings = startup_warnings_;
    options.check_update = check_update_;
    if (use_test_clock_) options.steady_now = [this] { return test_now_; };
    options.is_port_free = slice_port_probe();
    // The fake cloud service is plain http on loopback, which config.json
    // cannot ask for: the start takes it as the program's test builds do.
    app_ = std::make_unique<App>(
        ui_, paths_, load_startup_config(paths_, options.is_port_free, CloudAddressRule::also_loopback_http),
        options);
    if (discovered_) {
      EXPECT_TRUE(discover_address_now(*app_));
    }
    return *app_;
  }

  AppConfig stored_config() const { return load_config(paths_.program_dir); }
  std::filesystem::path list_file(std::string_view rel) const {
    return paths_.list_dir / path_from_utf8(rel);
  }

  // (Public: free helpers of the tests call them.)
 public:
  // A cloud map entry as a cloud worker of the App writes it: its local file
  // must be there.
  void put_cloud_entry(const std::string& rel, const CloudEntry& entry) const {
    app_->cloud_records().put_entry(rel, entry, list_file(rel));
    ASSERT_EQ(app_->cloud_records().entry(rel), entry) << rel << " has no file";
  }
  // The cloud lists cached, as a worker of the App's session writes them.
  void put_remote_cache(std::vector<RemoteListItem> items) const {
    app_->cloud_records().replace_cache(app_->state().config.list_token, std::move(items));
  }

 protected:

  TempDir dir_;
  AppPaths paths_;
  FakeUi ui_;
  // What the public address services answer; make_app waits for it.
  std::optional<std::string> discovered_ = std::string("203.0.113.9");
  std::chrono::milliseconds address_retry_ = kAddressRetryInterval;
  std::chrono::milliseconds address_recheck_ = kAddressRecheckInterval;
  std::optional<AutostartPort> autostart_;  // the window program's; none by default
  std::optional<KeepAlivePort> keep_alive_;  // the window program's; none by default
  std::vector<std::string> startup_warnings_;
  std::function<void(DialogPort&)> check_update_;
  // The clock of the visit counts' save interval: the real one unless a test
  // sets use_test_clock_ before make_app and then moves test_now_ itself.
  bool use_test_clock_ = false;
  std::chrono::steady_clock::time_point test_now_{};
  std::unique_ptr<App> app_;
};

}  // namespace qlws::test
