// Exiting: what the services and the workers reported before the exit is
// applied, and a cloud worker still running is waited for, so that what it
// did reaches config.json before the program lets go of it.
#include <gtest/gtest.h>

#include <thread>

#include "cloud/content/fingerprint.hpp"
#include "cloud_app_fixture.hpp"
#include "common/background_work.hpp"
#include "support/http_client.hpp"
#include "support/service_ports.hpp"

namespace qlws::test {
namespace {

using Exit = CloudAppTest;

// The request is answered, so its serving thread has queued the started
// line, the request line and the visit; no tick runs before the exit.
TEST_F(Exit, EventsQueuedBeforeTheExitAreApplied) {
  AppConfig config = cloud_config(false);
  config.port = free_service_port();
  App& app = make_app(config);
  write_file(list_file("servers.txt"), "127.0.0.1:7777\n");
  app.start_list_service();
  ASSERT_EQ(http_get(config.port, "/servers.txt").status, 200);
  send_from_worker(app, FileSynced{"云端已是最新", std::nullopt, true, std::nullopt});

  EXPECT_TRUE(app.exit_program());
  EXPECT_TRUE(has_line_starting("[列表] HTTP 已启动 http://203.0.113.9:" + std::to_string(config.port)));
  EXPECT_TRUE(has_line_starting("[列表] 127.0.0.1:"));
  EXPECT_TRUE(has_line_starting("云端已是最新"));
  EXPECT_EQ(stored_config().visit_counts.at("servers.txt"), 1u);
  EXPECT_FALSE(app.services().list_running());
}

// Quit while a sync waits for the service: the App's end waits for the
// worker, which records its upload and starts no further request.
TEST_F(Exit, RunningWorkerIsWaitedForAndRecordsItsWork) {
  App& app = make_app(cloud_config(true));
  const std::uint64_t id = cloud_.add_list("a.txt", "[old]\n");
  const std::string suffix = cloud_.lists().at(0).access_suffix;
  write_file(list_file("a.txt"), "[new]\n");
  put_cloud_entry("a.txt", {id, suffix, content_fingerprint("[old]\n"), 1});
  cloud_.hold_next("list_update");
  app.start_sync_one("a.txt");
  ASSERT_TRUE(cloud_.wait_until_held());
  EXPECT_TRUE(app.exit_program());

  // The answer comes once the end of the App waits for the worker (or, when
  // nothing waits, after a while, too late for the App).
  std::thread service([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!background_stop_requested() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cloud_.release();
  });
  app_.reset();
  service.join();

  EXPECT_EQ(stored_config().cloud_map.at("a.txt").content_hash, content_fingerprint("[new]\n"));
  EXPECT_EQ(cloud_.count("list_mine"), 0u);  // nothing new was begun after the exit
  EXPECT_TRUE(finish_background_work(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace qlws::test
