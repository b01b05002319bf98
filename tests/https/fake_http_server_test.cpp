// The fake server's own stop, which every client test relies on to end: it
// stops while an answer is still being sent to a client that reads none of it.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/fake_http_server.hpp"

namespace qlws {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A client that refuses an answer too long to take leaves the server's send
// waiting; under Wine the server's destruction then waited for that send for
// ever, and the test that had made the request hung at its end.
TEST(FakeHttpServerStop, EndsWhileAnAnswerWaitsOnAClientThatReadsNothing) {
  auto server = std::make_unique<test::FakeHttpServer>();
  // Far more than the two sockets hold between them, so the send has to wait.
  server->answer("/big", test::FakeResponse{200, std::string(16 * 1024 * 1024, 'b')});
  asio::io_context io;
  tcp::socket client(io);
  client.open(tcp::v4());
  client.set_option(asio::socket_base::receive_buffer_size(4096));
  client.connect({asio::ip::make_address("127.0.0.1"), server->port()});
  asio::write(client, asio::buffer(std::string_view("GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
  // The answer's send starts on the server's thread in the same step that
  // records the request.
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (server->requests().empty() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(server->requests().size(), 1u);

  // Destroyed on a thread of its own, so that a stop that never ends fails
  // this test instead of hanging the program.
  std::promise<void> stopped;
  auto done = stopped.get_future();
  std::thread([server = std::move(server), stopped = std::move(stopped)]() mutable {
    server.reset();
    stopped.set_value();
  }).detach();
  EXPECT_TRUE(done.wait_for(30s) == std::future_status::ready) << "the server did not stop within 30 s";
}

}  // namespace
}  // namespace qlws
