// Every answered request reaches the serving thread's traffic sink once, as
// it was asked and answered, and the open connections as they change; a
// service without a sink serves exactly as one with a sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "main/http/request_handler.hpp"
#include "main/program_icon.hpp"
#include "recording_sink.hpp"
#include "serving_fixture.hpp"

namespace qlws::test {
namespace {

class RecordingTest : public ServingTest {
 protected:
  std::shared_ptr<TrafficSink> sink() const override { return sink_; }

  const std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

std::string many_headers(std::string_view before) {
  std::string request = "GET /a.txt HTTP/1.1\r\n" + std::string(before);
  for (int i = 0; i < 101; ++i) request += "X-" + std::to_string(i) + ": v\r\n";
  return request + "\r\n";
}

TEST_F(RecordingTest, EachAnswerIsRecordedOnceAsItWasAskedAndAnswered) {
  struct Case {
    std::string name;
    std::string request;
    unsigned status;
    std::string method, target;
    unsigned version;
    std::uint64_t body_bytes;
    std::string referer, user_agent;
    std::optional<std::string> visit;
    bool closes = false;  // the connection ends after the answer
  };
  const std::uint64_t icon_bytes = program_icon_bytes().size();
  const Case cases[] = {
      {"a visit", "GET /a.txt?x=1 HTTP/1.1\r\nHost: x\r\nReferer: http://example.com/从这里\r\nUser-Agent: Launcher/2.0\r\n\r\n",
       200, "GET", "/a.txt?x=1", 11, 5, "http://example.com/从这里", "Launcher/2.0", "a.txt"},
      {"HEAD has no body bytes", "HEAD /b.txt HTTP/1.1\r\n\r\n", 200, "HEAD", "/b.txt", 11, 0, "", "", "b.txt"},
      {"not found", "GET /missing HTTP/1.1\r\n\r\n", 404, "GET", "/missing", 11, kFileNotFoundText.size(), "", "",
       std::nullopt},
      {"a path that leaves the root", "GET /../a.txt HTTP/1.1\r\n\r\n", 400, "GET", "/../a.txt", 11,
       kIllegalPathText.size(), "", "", std::nullopt},
      {"method not allowed", "DELETE /a.txt HTTP/1.1\r\nUser-Agent: curl/8\r\n\r\n", 405, "DELETE", "/a.txt", 11,
       kMethodNotAllowedText.size(), "", "curl/8", std::nullopt},
      {"the icon is no visit", "GET /favicon.ico HTTP/1.1\r\n\r\n", 200, "GET", "/favicon.ico", 11, icon_bytes, "", "",
       std::nullopt},
      // Names in any case; of repeated fields the first counts.
      {"first fields", "GET /a.txt HTTP/1.0\r\nreferer: r1\r\nREFERER: r2\r\nuser-AGENT: u1\r\nUser-Agent: u2\r\n\r\n",
       200, "GET", "/a.txt", 10, 5, "r1", "u1", "a.txt", true},
      {"a malformed request line", "NOT A REQUEST\r\n\r\n", 400, "", "", 11, 0, "", "", std::nullopt, true},
      // Garbage after a refusal is never read: still one record.
      {"garbage after garbage", "GET\r\n\r\nGET /a.txt HTTP/1.1\r\n\r\nxx\r\n\r\n", 400, "", "", 11, 0, "", "",
       std::nullopt, true},
      // The request line was read, but the request as a whole could not be.
      {"a header flood", many_headers("Referer: r\r\n"), 431, "", "", 11, 0, "", "", std::nullopt, true},
      {"a header too large", "GET /a.txt HTTP/1.1\r\nX-Big: " + std::string(20'000, 'x') + "\r\n\r\n", 431, "", "",
       11, 0, "", "", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = sink_->records().size();
    const std::int64_t first_second = wall_second();
    HttpClient client(port_);
    ASSERT_TRUE(client.send(c.request));
    const auto answer = client.read_response(c.method == "HEAD");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, static_cast<int>(c.status));
    // Closed: the server is done with the connection, and a second record
    // of it would be there by now.
    if (c.closes) {
      EXPECT_TRUE(client.wait_closed());
    }
    const std::int64_t last_second = wall_second();
    // Recorded before the answer went out: there once the answer is read.
    const auto records = sink_->records();
    ASSERT_EQ(records.size(), before + 1);
    const KeptRecord& r = records.back();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.body_bytes, c.body_bytes);
    EXPECT_EQ(r.referer, c.referer);
    EXPECT_EQ(r.user_agent, c.user_agent);
    EXPECT_EQ(r.visit, c.visit);
    EXPECT_TRUE(r.client.known);
    EXPECT_TRUE(r.client.is_v4());
    EXPECT_EQ(address_text(r.client), "127.0.0.1");
    EXPECT_NE(r.client.port, 0);
    EXPECT_NE(r.client.port, port_);  // the client's port, not the server's
    EXPECT_GE(r.unix_seconds, first_second);
    EXPECT_LE(r.unix_seconds, last_second);
    EXPECT_EQ(r.thread, serving_->thread_id());
  }
}

// Referer and User-Agent are kept up to kKeptHeaderBytes each, cut where a
// character begins, so no record carries half a character or an attacker's
// megabyte.
TEST_F(RecordingTest, LongHeaderValuesAreCutAtACharacter) {
  constexpr std::size_t limit = http_limits::kKeptHeaderBytes;
  const std::string ascii_limit(limit, 'a');
  const struct {
    std::string value;
    std::string kept;
  } cases[] = {
      {ascii_limit, ascii_limit},
      {ascii_limit + "b", ascii_limit},
      // limit - 1 bytes, then a three-byte character across the limit.
      {std::string(limit - 1, 'a') + "中文", std::string(limit - 1, 'a')},
      {std::string(limit - 2, 'a') + "中文", std::string(limit - 2, 'a')},
      {std::string(limit - 3, 'a') + "中文", std::string(limit - 3, 'a') + "中"},
      {std::string(8000, 'z'), std::string(limit, 'z')},
      // Not UTF-8: no more than a character's length is given back.
      {std::string(8000, '\x80'), std::string(limit - 3, '\x80')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.size());
    HttpClient client(port_);
    ASSERT_TRUE(client.send("GET /a.txt HTTP/1.1\r\nReferer: " + c.value + "\r\nUser-Agent: " + c.value + "\r\n\r\n"));
    ASSERT_TRUE(client.read_response());
    const auto records = sink_->records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().referer, c.kept);
    EXPECT_EQ(records.back().user_agent, c.kept);
  }
}

TEST_F(RecordingTest, AKeepAliveConnectionRecordsEachRequestInOrder) {
  HttpClient client(port_);
  // Pipelined, the headers of each request its own: nothing of one request
  // is kept for the next.
  ASSERT_TRUE(client.send(get_request("/a.txt", "Referer: first\r\nUser-Agent: one\r\n") + get_request("/missing") +
                          "HEAD /b.txt HTTP/1.1\r\nUser-Agent: two\r\n\r\n" + get_request("/b.txt")));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(client.read_response(i == 2)) << i;
  // Then one that cannot be read ends the connection.
  ASSERT_TRUE(client.send("BAD\r\n\r\n"));
  const auto refused = client.read_response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(client.wait_closed());

  const auto records = sink_->records();
  ASSERT_EQ(records.size(), 5u);
  const struct {
    std::string method, target;
    unsigned status;
    std::uint64_t bytes;
    std::string referer, user_agent;
  } expected[] = {
      {"GET", "/a.txt", 200, 5, "first", "one"},
      {"GET", "/missing", 404, kFileNotFoundText.size(), "", ""},
      {"HEAD", "/b.txt", 200, 0, "", "two"},
      {"GET", "/b.txt", 200, 5, "", ""},
      {"", "", 400, 0, "", ""},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].method, expected[i].method);
    EXPECT_EQ(records[i].target, expected[i].target);
    EXPECT_EQ(records[i].status, expected[i].status);
    EXPECT_EQ(records[i].body_bytes, expected[i].bytes);
    EXPECT_EQ(records[i].referer, expected[i].referer);
    EXPECT_EQ(records[i].user_agent, expected[i].user_agent);
    EXPECT_EQ(records[i].client, records[0].client);  // one connection, one peer
  }
}

TEST_F(RecordingTest, OpenConnectionsAreReportedAsTheyRiseAndFall) {
  const std::int64_t first_second = wall_second();
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(std::make_unique<HttpClient>(port_));
    // Answered, so accepted: the next connection comes after it.
    ASSERT_TRUE(clients.back()->send(get_request("/a.txt")));
    ASSERT_TRUE(clients.back()->read_response());
  }
  EXPECT_EQ(sink_->counts(), (std::vector<std::size_t>{1, 2, 3}));
  clients.front()->close();
  ASSERT_TRUE(sink_->wait_until([](const RecordingSink& s) { return s.counts().size() >= 4; }));
  EXPECT_EQ(sink_->counts(), (std::vector<std::size_t>{1, 2, 3, 2}));
  for (const std::int64_t second : sink_->count_seconds()) {
    EXPECT_GE(second, first_second);
    EXPECT_LE(second, wall_second());
  }
  for (const std::thread::id thread : sink_->count_threads()) EXPECT_EQ(thread, serving_->thread_id());
}

// Stopping resets every connection at once: nothing is reported for them
// (the sink may be gone by then).
TEST_F(RecordingTest, StoppingReportsNoConnections) {
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < 2; ++i) {
    clients.push_back(std::make_unique<HttpClient>(port_));
    ASSERT_TRUE(clients.back()->send(get_request("/a.txt")));
    ASSERT_TRUE(clients.back()->read_response());
  }
  stop();
  for (auto& client : clients) EXPECT_TRUE(client->wait_closed());
  EXPECT_EQ(sink_->counts(), (std::vector<std::size_t>{1, 2}));
}

// What the clients read and what the activity log says, with the clients'
// ports taken out: the same with a sink and without one.
struct Served {
  std::vector<std::string> answers;
  std::vector<std::string> lines;
};

Served serve_all(const std::filesystem::path& root, std::shared_ptr<TrafficSink> sink) {
  Channel<ServiceEvent> channel;
  Served served;
  {
    ServingThread serving(root, channel, {}, std::move(sink));
    const auto read_all = [&](HttpClient& client, std::string_view requests, int count) {
      if (!client.send(requests)) return;
      for (int i = 0; i < count; ++i) {
        auto answer = client.read_response(requests.starts_with("HEAD") && i == 0);
        if (!answer) {
          served.answers.push_back("no answer");
          return;
        }
        std::string text = std::to_string(answer->status) + " " + answer->body;
        for (const auto& [name, value] : answer->headers) {
          if (name != "Date") text += "|" + name + ": " + value;
        }
        served.answers.push_back(std::move(text));
      }
    };
    HttpClient kept(serving.port());
    read_all(kept, "HEAD /a.txt HTTP/1.1\r\n\r\n" + get_request("/a.txt", "Referer: r\r\n") + get_request("/nope") +
                       "PUT /a.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n" + get_request("/b.txt", "Connection: close\r\n"),
             5);
    HttpClient refused(serving.port());
    read_all(refused, "NOT A REQUEST\r\n\r\n", 1);
  }
  const std::regex client_port("127\\.0\\.0\\.1:[0-9]+");
  for (auto& event : channel.drain()) {
    if (auto* traffic = std::get_if<ServiceTraffic>(&event)) {
      traffic->batch->take(
          [&](LogLevel level, std::string_view text) {
            served.lines.push_back(std::to_string(static_cast<int>(level)) + " " +
                                   std::regex_replace(std::string(text), client_port, "CLIENT"));
          },
          [&](std::string_view path, std::uint64_t count) {
            served.lines.push_back("visit " + std::string(path) + " " + std::to_string(count));
          });
    }
  }
  return served;
}

TEST(TrafficSinkAbsent, ChangesNothingThatIsServedOrLogged) {
  TempDir root;
  write_file(root / "a.txt", "alpha");
  write_file(root / "b.txt", "bravo");
  const auto sink = std::make_shared<RecordingSink>();
  const Served with_sink = serve_all(root.path(), sink);
  const Served without = serve_all(root.path(), nullptr);
  EXPECT_EQ(sink->records().size(), 6u);
  ASSERT_EQ(without.answers.size(), 6u);
  EXPECT_EQ(with_sink.answers, without.answers);
  EXPECT_EQ(with_sink.lines, without.lines);
  // The lines name the client as "ip:port" (taken out above).
  ASSERT_FALSE(without.lines.empty());
  EXPECT_NE(without.lines[0].find("CLIENT"), std::string::npos) << without.lines[0];
}

}  // namespace
}  // namespace qlws::test
