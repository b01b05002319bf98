// The server over real loopback sockets: connection handling, framing of
// answers, large files, limits and shutdown.
#include <gtest/gtest.h>

#include "main/http/http_date.hpp"
#include "main/http/http_limits.hpp"
#include "common/product.hpp"
#include "main/program_icon.hpp"
#include "serving_fixture.hpp"

namespace qlws::test {
namespace {

// Both requests travel over one socket. HTTP/1.1 connections stay open by default, so the first
// answer needs no Connection header. The second request asks for the close, and the server must
// both announce it and carry it out.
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

// HTTP/1.0 turns the default around: without a Connection header the server closes after one
// answer, and keeping the connection must be asked for and confirmed in the answer.
TEST_F(ServingTest, Http10ClosesUnlessItAskedForKeepAlive) {
  HttpClient plain(port_);
  ASSERT_TRUE(plain.send(get_request("/a.txt", "", "HTTP/1.0")));
  auto answer = plain.read_response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "alpha");
  EXPECT_EQ(answer->header("Connection"), "close");
  EXPECT_TRUE(plain.wait_closed());

  HttpClient kept(port_);
  // The second round is what proves the point: it can only be answered if the socket really stayed
  // open, whatever the first answer's header said.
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
    // The third answer belongs to the HEAD request. The client has to be told so, or it would wait
    // for the body that Content-Length declares and swallow the answers behind it.
    auto answer = client.read_response(i == 2);
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, statuses[i]) << i;
    EXPECT_EQ(answer->body, bodies[i]) << i;
  }
}

// Answers from memory that the socket cannot take at once: forty of a file
// small enough to be kept in memory, asked for in one go by a client that
// waits before it reads, so the server meets a full socket. Each answer
// arrives whole and in order.
TEST_F(ServingTest, AnswersFromMemoryThatFillTheSocketArriveWholeAndInOrder) {
  std::string body(200 * 1024, '\0');
  // The letters repeat every 26 bytes inside a block of 977 and move on by one at each new block,
  // so the whole pattern repeats only after 26 * 977 = 25,402 bytes. Byte 977 gives (6839 + 1) %
  // 26 = 2, a 'c', where the plain step of 7 would give 'b'. A piece sent twice or left out
  // therefore tends to show in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 977) % 26);
  write_file(temp_ / "mid.css", body);
  constexpr int kAnswers = 40;  // 8 MB: more than the socket's buffers hold
  std::string requests;
  for (int i = 0; i < kAnswers; ++i) requests += get_request("/mid.css");
  HttpClient client(port_);
  ASSERT_TRUE(client.send(requests + get_request("/a.txt")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < kAnswers; ++i) {
    auto answer = client.read_response();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, 200) << i;
    // Compared inside ASSERT_TRUE so that a failure prints the size received and not two texts of
    // 200 KB. It stops at the first bad answer, because the ones after it would be read out of
    // step.
    ASSERT_TRUE(answer->body == body) << i << ": " << answer->body.size() << " bytes";
  }
  // One different, small answer at the end shows that nothing was left over or lost behind the
  // forty.
  auto last = client.read_response();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->body, "alpha");
}

TEST_F(ServingTest, ARequestBodyIsSkippedBeforeThePipelinedNextRequest) {
  HttpClient client(port_);
  // A body that looks like a request must not be taken for one.
  const std::string fake = "GET /b.txt HTTP/1.1\r\n\r\n";
  // The declared length is exactly the 23 bytes of the fake request. If the server parsed them as
  // a request, "bravo" would arrive as the second answer in place of "alpha".
  ASSERT_TRUE(client.send("GET /a.txt HTTP/1.1\r\nContent-Length: " + std::to_string(fake.size()) +
                          "\r\n\r\n" + fake + get_request("/a.txt")));
  for (int i = 0; i < 2; ++i) {
    auto answer = client.read_response();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "alpha");
  }
  // The same for a chunked body: one chunk of four bytes, "GET ", then the empty chunk that ends
  // it. Unskipped bytes would end up in front of the next request line and spoil it. The 405
  // refuses the method only, so the connection goes on.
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
  // Only four of the hundred million declared bytes are sent, so the server has to decide by the
  // declared length and not by counting what arrives. It closes without any answer.
  ASSERT_TRUE(client.send("POST /a.txt HTTP/1.1\r\nContent-Length: 100000000\r\n\r\nxxxx"));
  EXPECT_FALSE(client.read_response());
  EXPECT_TRUE(client.wait_closed());
}

TEST_F(ServingTest, HeadDeclaresTheLengthAndSendsNoBody) {
  write_file(temp_ / "forty.txt", std::string(40'000, 'f'));
  HttpClient client(port_);
  // The GET at the end is there to check the two HEAD answers before it, one for a file on disk
  // and one for the icon built into the program.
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
  // The clock decides the value, so only the form is checked here; the HttpDate test below checks
  // exact values.
  EXPECT_EQ(date->size(), kHttpDateLength);
  EXPECT_TRUE(date->ends_with(" GMT"));
  EXPECT_EQ(answer.body, content);
}

TEST_F(ServingTest, StreamsLargeFilesIntact) {
  // The extra 123 bytes keep the size from being a multiple of a round buffer size, so the last
  // piece sent is a short one.
  std::string content(9 * 1024 * 1024 + 123, '\0');
  // The bytes take on all 256 values, zero and line ends among them, so the body has to be carried
  // as binary data. For example, byte 1 is 7919 >> 5 = 247.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 5);
  write_file(temp_ / "big.bin", content);
  const auto answer = http_get(port_, "/big.bin");
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(answer.chunked);
  EXPECT_EQ(answer.header("Content-Length"), std::to_string(content.size()));
  EXPECT_TRUE(answer.body == content);
}

// Each client is destroyed at the end of its round, which closes the socket while the server still
// has most of 12 MB to send. The server must drop that one transfer and keep serving.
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
  // The clients live in this vector to the end of the test. Were they local to the loop, their
  // sockets would close and the server would have no stalled transfers to cope with.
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
  // 101 short headers come to about 900 bytes, far less than the single header of 20,000 bytes in
  // the case before it, so this 431 is for their number and not their size.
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
    // After a request it could not parse, the server cannot tell where the next one would begin,
    // so each refusal also ends the connection.
    EXPECT_EQ(answer->header("Connection"), "close");
    EXPECT_TRUE(client.wait_closed());
  }
  EXPECT_EQ(http_get(port_, "/a.txt").status, 200);
}

// Both connections must be in their state before the stop: one has its answer and waits between
// requests, the other is in the middle of a transfer.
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

  // Binding the same port number again succeeds only if the stopped server has let go of its
  // listening socket.
  auto again = HttpServer::create("127.0.0.1:" + std::to_string(port_));
  EXPECT_TRUE(again) << (again ? "" : again.error().text);
}

// A responder that answers every request with its target and keeps what it saw.
class EchoResponder final : public RequestResponder {
 public:
  // Runs on the thread that is inside run(). Method and target are copied into strings of their
  // own, so that a test can read them long after the request is gone.
  HttpAnswer answer(const IncomingRequest& request) override {
    seen.push_back({std::string(request.method), std::string(request.target), client_text(request.client),
                    request.version, request.keep_alive, std::this_thread::get_id()});
    HttpAnswer answer;
    answer.body = "echo " + std::string(request.target);
    // The 5 is the length of "echo ". The length must match the body, as the client frames the
    // answer by it: "/x?y" gives 5 + 4 = 9.
    answer.content_length = 5 + request.target.size();
    answer.head = request.method == "HEAD";
    return answer;
  }
  void refused(unsigned status, const PeerAddress&, std::int64_t) override { refusals.push_back(status); }
  void connections_changed(std::size_t, std::int64_t) override {}
  void server_error(std::string text) override { errors.push_back(std::move(text)); }

  struct Seen {
    std::string method, target, client;
    unsigned version;
    bool keep_alive;
    std::thread::id thread;
  };
  std::vector<Seen> seen;  // read after the serving thread has ended
  std::vector<unsigned> refusals;
  std::vector<std::string> errors;
};

// A server run by a thread of the test, stopped and joined at the end.
class RunningServer {
 public:
  // Port 0 lets the system choose a free port. A constructor cannot use ASSERT, so a failed
  // creation is recorded and leaves server_ empty; port() then returns 0 and join() has nothing to
  // stop.
  explicit RunningServer(ServerOptions options = {}) {
    auto created = HttpServer::create("127.0.0.1:0", options);
    EXPECT_TRUE(created) << (created ? "" : created.error().text);
    if (!created) return;
    server_ = *created;
    thread_ = std::thread([this] {
      thread_id_ = std::this_thread::get_id();
      server_->run(responder_);
    });
  }
  // The thread uses responder_ and server_, so it must have ended before the members are
  // destroyed. Destroying a thread that is still joinable would also end the whole process.
  ~RunningServer() { join(); }
  // Stops first, since run() would otherwise not return and the join would hang. A test may call
  // this early and the destructor again: the second stop changes nothing and the thread is no
  // longer joinable.
  void join() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return server_ ? server_->port() : 0; }
  EchoResponder& responder() { return responder_; }
  // Written by the serving thread without a lock, so read it only after join().
  std::thread::id thread_id() const { return thread_id_; }

 private:
  EchoResponder responder_;
  std::shared_ptr<HttpServer> server_;
  std::thread::id thread_id_;
  std::thread thread_;
};

TEST(HttpServer, RunAnswersOnItsOwnThreadUntilStopped) {
  RunningServer running;
  HttpClient client(running.port());
  ASSERT_TRUE(client.send("GET /x?y HTTP/1.1\r\n\r\nHEAD /z HTTP/1.0\r\n\r\n"));
  auto first = client.read_response();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "echo /x?y");
  auto second = client.read_response(true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->header("Connection"), "close");
  EXPECT_TRUE(client.wait_closed());

  // The responder has no lock. Joining the serving thread first makes its records complete and
  // visible to this thread.
  running.join();
  const auto& seen = running.responder().seen;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/x?y");
  EXPECT_TRUE(seen[0].client.starts_with("127.0.0.1:"));
  // The version is major times ten plus minor: 11 for HTTP/1.1, and 10 for the HTTP/1.0 request
  // below.
  EXPECT_EQ(seen[0].version, 11u);
  EXPECT_TRUE(seen[0].keep_alive);
  EXPECT_EQ(seen[1].method, "HEAD");
  EXPECT_EQ(seen[1].version, 10u);
  EXPECT_FALSE(seen[1].keep_alive);
  // No hand-off: the thread that runs the server answers.
  EXPECT_EQ(seen[0].thread, running.thread_id());
}

TEST(HttpServer, StopBeforeRunEndsRunAtOnceAndTwiceChangesNothing) {
  auto created = HttpServer::create("127.0.0.1:0");
  ASSERT_TRUE(created);
  auto server = *created;
  server->stop();
  server->stop();
  EchoResponder responder;
  std::thread runner([&] { server->run(responder); });
  runner.join();  // would hang if the early stop were lost
  // The early stop must also close the listening socket, so a new client finds nobody on the port.
  EXPECT_FALSE(HttpClient(server->port(), std::chrono::seconds(2)).connected());
}

TEST(HttpServer, AtTheCapTheLongestIdleConnectionGivesWayToANewOne) {
  ServerOptions options;
  options.max_connections = 3;
  RunningServer running(options);
  std::vector<std::unique_ptr<HttpClient>> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(std::make_unique<HttpClient>(running.port()));
    // Each client finishes its request before the next one connects, so kept[0] has been idle the
    // longest when the newcomer arrives.
    ASSERT_TRUE(kept.back()->send(get_request("/" + std::to_string(i))));
    ASSERT_TRUE(kept.back()->read_response());  // then idle, kept alive
  }
  // A newcomer is answered, though every place is taken.
  HttpClient newcomer(running.port());
  ASSERT_TRUE(newcomer.send(get_request("/new")));
  auto answer = newcomer.read_response();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "echo /new");
  // The one idle the longest was closed for it; the others still serve.
  EXPECT_TRUE(kept[0]->wait_closed());
  for (int i = 1; i < 3; ++i) {
    ASSERT_TRUE(kept[i]->send(get_request("/again")));
    auto again = kept[i]->read_response();
    ASSERT_TRUE(again) << i;
    EXPECT_EQ(again->body, "echo /again");
  }
}

TEST(HttpServer, ConnectionsThatNeverSpeakDoNotLockOutNewClients) {
  ServerOptions options;
  options.max_connections = 8;
  RunningServer running(options);
  std::vector<std::unique_ptr<HttpClient>> silent;
  // Five times as many clients as places, and none has sent a byte. Unlike the idle ones in the
  // test above, they have no finished request behind them, yet they must give way too.
  for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<HttpClient>(running.port()));
  for (int i = 0; i < 3; ++i) {
    const auto answer = http_get(running.port(), "/list");
    EXPECT_EQ(answer.body, "echo /list") << i;
  }
}

// The third time is the leap day of 2000, a century year that has one because it divides by 400:
// 11,016 days after the epoch, times 86,400 seconds.
TEST(HttpDate, IsImfFixdate) {
  EXPECT_EQ(format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(format_http_date(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(format_http_date(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
}

}  // namespace
}  // namespace qlws::test
