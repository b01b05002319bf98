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
#include <optional>
#include <thread>
#include <vector>

#include "common/channel.hpp"
#include "main/http/http_server.hpp"
#include "main/http/serve_loop.hpp"
#include "main/traffic/traffic_sink.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace qlws::test {

// A serving thread as start_serving makes one, on a loopback port over
// `root` (`address`: a loopback address and port 0), stopped and joined when
// dropped.
class ServingThread {
 public:
  ServingThread(const std::filesystem::path& root, Channel<ServiceEvent>& channel, const ServerOptions& options = {},
                std::shared_ptr<TrafficSink> sink = nullptr, std::string_view address = "127.0.0.1:0") {
    auto created = HttpServer::create(address, options);
    EXPECT_TRUE(created) << (created ? "" : created.error().text);
    if (!created) return;
    server_ = *created;
    port_ = server_->port();
    std::promise<void> ended;
    ended_ = ended.get_future();
    ServingContext context{ServiceId::list(), root, port_, 0, server_, channel.sender()};
    context.sink = std::move(sink);
    thread_ = std::jthread([context = std::move(context), ended = std::move(ended)](std::stop_token stop) mutable {
      serve_loop(std::move(context), stop);
      ended.set_value();
    });
  }
  ~ServingThread() { stop(); }
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

  bool started() const { return server_ != nullptr; }
  std::uint16_t port() const { return port_; }
  std::thread::id thread_id() const { return thread_.get_id(); }

  void stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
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

 private:
  std::shared_ptr<HttpServer> server_;
  std::uint16_t port_ = 0;
  std::future<void> ended_;
  std::jthread thread_;
};

class ServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(temp_ / "a.txt", "alpha");
    write_file(temp_ / "b.txt", "bravo");
    serving_.emplace(temp_.path(), channel_, options(), sink());
    ASSERT_TRUE(serving_->started());
    port_ = serving_->port();
  }

  void TearDown() override { stop(); }

  // The server's options and the serving thread's sink; a fixture may set them.
  virtual ServerOptions options() const { return {}; }
  virtual std::shared_ptr<TrafficSink> sink() const { return nullptr; }

  void stop() {
    if (serving_) serving_->stop();
  }

  std::vector<ServiceEvent> events() {
    auto taken = channel_.drain();
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
  }

  TempDir temp_;
  Channel<ServiceEvent> channel_;
  std::optional<ServingThread> serving_;
  std::uint16_t port_ = 0;
};

inline std::string get_request(std::string_view target, std::string_view extra_headers = "",
                               std::string_view version = "HTTP/1.1") {
  return "GET " + std::string(target) + " " + std::string(version) + "\r\nHost: 127.0.0.1\r\n" +
         std::string(extra_headers) + "\r\n";
}

}  // namespace qlws::test
