// The server over real loopback sockets: connection handling, framing of
// answers, large files, limits and shutdown.
#include <gtest/gtest.h>

#include <future>

#include "main/http/http_date.hpp"
#include "main/product.hpp"
#include "main/program_icon.hpp"
#include "serving_fixture.hpp"

namespace qlws::test {
namespace {

TEST_F(ServingTest, KeepsConnectionsOpenUntilTheClientAsksToClose) {
  HttpClient client(port_);
  ASSERT_TRUE(client.send(get_request("/a.txt")));
  auto first = client.read_response();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "alpha");
  EXPECT_FALSE(first->header("Connection"));

  ASSERT_TRUE(client.send(get_request("/b.txt", "Connection: close\r\n")));
  auto second = client.read_response();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, "bravo");
  EXPECT_EQ(second->header("Connection"), "close");
  EXPECT_TRUE(client.wait_closed());
}

TEST_F(ServingTest, Http10ClosesUnlessItAskedForKeepAlive) {
  HttpClient plain(port_);
  ASSERT_TRUE(plain.send(get_request("/a.txt", "", "HTTP/1.0")));
  auto answer = plain.read_response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "alpha");
  EXPECT_EQ(answer->header("Connection"), "close");
  EXPECT_TRUE(plain.wait_closed());

  HttpClient kept(port_);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(kept.send(get_request("/b.txt", "Connection: keep-alive\r\n", "HTTP/1.0")));
    auto again = kept.read_response();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "bravo");
    EXPECT_EQ(again->header("Connection"), "keep-alive");
  }
}

TEST_F(ServingTest, AnswersPipelinedRequestsInOrder) {
  HttpClient client(port_);
  ASSERT_TRUE(client.send(get_request("/a.txt") + get_request("/missing") + "HEAD /b.txt HTTP/1.1\r\n\r\n" +
                          get_request("/b.txt") + "POST /a.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
  const int statuses[] = {200, 404, 200, 200, 405};
  const char* bodies[] = {"alpha", "文件不存在", "", "bravo", "仅支持 GET 和 HEAD 请求"};
  for (int i = 0; i < 5; ++i) {
    auto answer = client.read_response(i == 2);
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, statuses[i]) << i;
    EXPECT_EQ(answer->body, bodies[i]) << i;
  }
}

TEST_F(ServingTest, ARequestBodyIsSkippedBeforeThePipelinedNextRequest) {
  HttpClient client(port_);
  // A body that looks like a request must not be taken for one.
  const std::string fake = "GET /b.txt HTTP/1.1\r\n\r\n";
  ASSERT_TRUE(client.send("GET /a.txt HTTP/1.1\r\nContent-Length: " + std::to_string(fake.size()) +
                          "\r\n\r\n" + fake + get_request("/a.txt")));
  for (int i = 0; i < 2; ++i) {
    auto answer = client.read_response();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "alpha");
  }
  ASSERT_TRUE(client.send("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nGET \r\n0\r\n\r\n" +
                          get_request("/b.txt")));
  auto refused = client.read_response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 405);
  EXPECT_EQ(refused->header("Allow"), "GET, HEAD");
  auto next = client.read_response();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "bravo");
}

TEST_F(ServingTest, ABodyOverTheLimitClosesTheConnection) {
  HttpClient client(port_);
  ASSERT_TRUE(client.send("POST /a.txt HTTP/1.1\r\nContent-Length: 100000000\r\n\r\nxxxx"));
  EXPECT_FALSE(client.read_response());
  EXPECT_TRUE(client.wait_closed());
}

TEST_F(ServingTest, HeadDeclaresTheLengthAndSendsNoBody) {
  write_file(temp_ / "forty.txt", std::string(40'000, 'f'));
  HttpClient client(port_);
  ASSERT_TRUE(client.send("HEAD /forty.txt HTTP/1.1\r\n\r\nHEAD /favicon.ico HTTP/1.1\r\n\r\n" +
                          get_request("/a.txt")));
  auto head = client.read_response(true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->header("Content-Length"), "40000");
  auto icon = client.read_response(true);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->header("Content-Type"), "image/x-icon");
  EXPECT_EQ(icon->header("Content-Length"), std::to_string(program_icon_bytes().size()));
  // Had any body bytes followed the HEAD answers, this would not parse.
  auto after = client.read_response();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(after->body, "alpha");
}

TEST_F(ServingTest, AnswersCarryLengthDateAndServerAndAreNeverChunked) {
  const std::string content(40 * 1024, 'q');
  write_file(temp_ / "forty.txt", content);
  const auto answer = http_get(port_, "/forty.txt");
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.chunked);
  EXPECT_FALSE(answer.header("Transfer-Encoding"));
  EXPECT_EQ(answer.header("Content-Length"), std::to_string(content.size()));
  EXPECT_EQ(answer.header("Content-Type"), "text/plain");
  EXPECT_EQ(answer.header("Server"), user_agent());
  const auto date = answer.header("Date");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->size(), kHttpDateLength);
  EXPECT_TRUE(date->ends_with(" GMT"));
  EXPECT_EQ(answer.body, content);
}

TEST_F(ServingTest, StreamsLargeFilesIntact) {
  std::string content(9 * 1024 * 1024 + 123, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 5);
  write_file(temp_ / "big.bin", content);
  const auto answer = http_get(port_, "/big.bin");
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.chunked);
  EXPECT_EQ(answer.header("Content-Length"), std::to_string(content.size()));
  EXPECT_TRUE(answer.body == content);
}

TEST_F(ServingTest, AClientThatHangsUpMidAnswerHarmsNoOne) {
  write_file(temp_ / "big.bin", std::string(12 * 1024 * 1024, 'b'));
  for (int i = 0; i < 3; ++i) {
    HttpClient quitter(port_);
    ASSERT_TRUE(quitter.send(get_request("/big.bin")));
    ASSERT_TRUE(quitter.read_bytes(1000));
  }  // closed with most of the answer unread
  EXPECT_EQ(http_get(port_, "/a.txt").body, "alpha");
}

TEST_F(ServingTest, AClientThatDoesNotReadStallsNoOtherClient) {
  write_file(temp_ / "big.bin", std::string(32 * 1024 * 1024, 'b'));
  std::vector<std::unique_ptr<HttpClient>> stalled;
  for (int i = 0; i < 3; ++i) {
    stalled.push_back(std::make_unique<HttpClient>(port_));
    ASSERT_TRUE(stalled.back()->send(get_request("/big.bin")));
    ASSERT_TRUE(stalled.back()->read_bytes(100));  // then reads nothing more
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(http_get(port_, "/a.txt").body, "alpha");
}

TEST_F(ServingTest, MalformedRequestsAreRefusedAndClosed) {
  struct Bad {
    std::string request;
    int status;
  };
  std::string many_headers = "GET /a.txt HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) many_headers += "X-" + std::to_string(i) + ": v\r\n";
  const Bad cases[] = {
      {"NOT A REQUEST\r\n\r\n", 400},
      {"GET /a.txt HTTP/1.1\r\nBad Header\r\n\r\n", 400},
      {"GET /a.txt HTTP/1.1\r\nX-Big: " + std::string(20'000, 'x') + "\r\n\r\n", 431},
      {many_headers + "\r\n", 431},
  };
  for (const auto& c : cases) {
    HttpClient client(port_);
    ASSERT_TRUE(client.send(c.request));
    auto answer = client.read_response();
    ASSERT_TRUE(answer) << c.status;
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->header("Connection"), "close");
    EXPECT_TRUE(client.wait_closed());
  }
  EXPECT_EQ(http_get(port_, "/a.txt").status, 200);
}

TEST_F(ServingTest, ShutdownClosesIdleAndBusyConnectionsAndFreesThePort) {
  write_file(temp_ / "big.bin", std::string(32 * 1024 * 1024, 'b'));
  HttpClient idle(port_);
  ASSERT_TRUE(idle.send(get_request("/a.txt")));
  ASSERT_TRUE(idle.read_response());
  HttpClient busy(port_);
  ASSERT_TRUE(busy.send(get_request("/big.bin")));
  ASSERT_TRUE(busy.read_bytes(100));  // the transfer has begun; the rest stays unread

  stop();

  EXPECT_TRUE(idle.wait_closed());
  // The busy connection ends before the whole file has arrived.
  EXPECT_LT(busy.read_until_closed(), 32u * 1024 * 1024);

  auto again = HttpServer::create("127.0.0.1:" + std::to_string(port_));
  EXPECT_TRUE(again) << (again ? "" : again.error().text);
}

TEST(HttpServer, ReceiveTakesRequestsAndAnAnswerAfterShutdownIsDropped) {
  auto created = HttpServer::create("127.0.0.1:0");
  ASSERT_TRUE(created);
  auto server = *created;
  HttpClient client(server->port());
  ASSERT_TRUE(client.send("GET /x?y HTTP/1.1\r\n\r\n"));
  std::vector<PendingRequest> batch;
  for (int i = 0; i < 100 && batch.empty(); ++i) {
    ASSERT_FALSE(server->receive(std::chrono::milliseconds(100), batch));
  }
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].method(), "GET");
  EXPECT_EQ(batch[0].target(), "/x?y");
  EXPECT_TRUE(batch[0].client().starts_with("127.0.0.1:"));
  EXPECT_EQ(batch[0].version(), 11u);
  EXPECT_TRUE(batch[0].keep_alive());

  server->shutdown();
  server->shutdown();  // a second call changes nothing
  batch[0].respond(HttpAnswer::text(200, "late", false));
  EXPECT_TRUE(client.wait_closed());
  const auto error = server->receive(std::chrono::milliseconds(10), batch);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("unblocked"), std::string::npos);
}

// The receive waits far longer than the test does: only unblock() can end it
// in time. Should it not, shutdown() ends it, and the error says so.
TEST(HttpServer, UnblockWakesAWaitingReceive) {
  auto created = HttpServer::create("127.0.0.1:0");
  ASSERT_TRUE(created);
  auto server = *created;
  std::vector<PendingRequest> batch;
  std::optional<std::string> error = "not returned";
  std::promise<void> returned;
  std::future<void> returned_future = returned.get_future();
  std::thread waiter([&] {
    error = server->receive(std::chrono::hours(1), batch);
    returned.set_value();
  });
  server->unblock();
  const bool woken = returned_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!woken) server->shutdown();
  waiter.join();
  EXPECT_TRUE(woken);
  EXPECT_FALSE(error) << *error;
  EXPECT_TRUE(batch.empty());
}

TEST(HttpDate, IsImfFixdate) {
  EXPECT_EQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(format_http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(format_http_date(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

}  // namespace
}  // namespace qlws::test
