// A real server on a loopback port with a serving thread over a temporary
// root, for tests that talk HTTP to it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/channel.hpp"
#include "main/http/http_server.hpp"
#include "main/http/serve_loop.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

class ServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(temp_ / "a.txt", "alpha");
    write_file(temp_ / "b.txt", "bravo");
    auto created = HttpServer::create("127.0.0.1:0", options());
    ASSERT_TRUE(created) << created.error().text;
    server_ = *created;
    port_ = server_->port();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> ended;
    ended_ = ended.get_future();
    thread_ = std::thread([context = ServingContext{ServiceId::list(), temp_.path(), port_, 0, stop_, server_, channel_.sender()},
                           ended = std::move(ended)]() mutable {
      serve_loop(std::move(context));
      ended.set_value();
    });
  }

  void TearDown() override { stop(); }

  // The server's options; a fixture may set some.
  virtual ServerOptions options() const { return {}; }

  void stop() {
    if (!thread_.joinable()) return;
    stop_->store(true);
    server_->stop();
    // A serving thread that never ends would hold the whole test program
    // until the test runner's own time limit: end the program here and say why.
    if (ended_.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::fprintf(stderr, "%s: the serving thread did not end within 60 s of stop()\n",
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::fflush(stderr);
      std::_Exit(1);
    }
    thread_.join();
  }

  std::vector<ServiceEvent> events() {
    auto taken = channel_.drain();
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
  }

  TempDir temp_;
  Channel<ServiceEvent> channel_;
  std::shared_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::future<void> ended_;
  std::thread thread_;
};

inline std::string get_request(std::string_view target, std::string_view extra_headers = "",
                               std::string_view version = "HTTP/1.1") {
  return "GET " + std::string(target) + " " + std::string(version) + "\r\nHost: 127.0.0.1\r\n" +
         std::string(extra_headers) + "\r\n";
}

}  // namespace qlws::test
