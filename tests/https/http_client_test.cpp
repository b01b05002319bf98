// The client against the plain-HTTP fake server: status rule and its text,
// time limit, redirect policies, request headers and body, body cap, streaming,
// and requests on several threads at once. The same tests run on both
// platforms, so the texts checked here are the same on both.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/https_client.hpp"
#include "support/fake_http_server.hpp"
#include "support/links.hpp"

namespace qlws {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;
using test::redirect_to;

// Drives http_fetch and http_stream against a fake server on the loopback interface. A test
// registers an answer for a path, sends a request built by get(), then checks both sides: the
// result or error the client returns, and the requests the server recorded. The recorded list
// shows what a result cannot, such as a refused redirect whose target was never asked for. An
// answer has to be registered before its request goes out. The 10 s limit set here makes a hanging
// client fail its test instead of holding up the run.
HttpRequest get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  r.time_limit = 10s;
  return r;
}

// Joins method and full target, query included, in the order the server recorded them, so one
// comparison checks the number, order and form of the requests.
std::vector<std::string> paths_requested(const FakeHttpServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.requests()) out.push_back(r.method + " " + r.target);
  return out;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the recorded requests start empty and
  // tests can check absolute counts and indexes.
  FakeHttpServer server_;
};

TEST_F(HttpClientTest, GetsStatusAndBody) {
  server_.answer("/a", FakeResponse{200, "hello"});
  server_.answer("/menu", FakeResponse{300, "choose"});  // a 3xx without Location is an answer
  // The answer is registered for "/a" alone: the query takes no part in finding it, yet it must
  // still show up in the recorded target.
  const auto ok = http_fetch(get(server_.url("/a?x=1")));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "hello");
  const auto menu = http_fetch(get(server_.url("/menu")));
  ASSERT_TRUE(menu) << menu.error().text;
  EXPECT_EQ(menu->status, 300);
  EXPECT_EQ(menu->body, "choose");
  EXPECT_EQ(paths_requested(server_), (std::vector<std::string>{"GET /a?x=1", "GET /menu"}));
}

TEST_F(HttpClientTest, StatusFrom400IsAFailureNamingAddressAndStatus) {
  for (const int status : {400, 404, 500, 503}) {
    server_.answer("/s", FakeResponse{status, "{\"success\":false}"});
    const auto r = http_fetch(get(server_.url("/s")));
    ASSERT_FALSE(r) << status;
    EXPECT_EQ(r.error().kind, HttpFailureKind::status);
    EXPECT_EQ(r.error().status, status);
    // The answer did carry a body, but the status alone decides the failure, so none of it counts
    // as started.
    EXPECT_FALSE(r.error().body_started);
    EXPECT_EQ(r.error().text, server_.url("/s") + " 返回 HTTP " + std::to_string(status));
  }
  // 399 is the last status below the failure range; with no Location to follow it counts as an
  // ordinary answer.
  server_.answer("/399", FakeResponse{399, ""});
  EXPECT_TRUE(http_fetch(get(server_.url("/399"))));
}

TEST_F(HttpClientTest, TimeLimitEndsARequestThatIsNeverAnswered) {
  FakeResponse silent;
  silent.never_answer = true;
  server_.answer("/silent", silent);
  HttpRequest request = get(server_.url("/silent"));
  request.time_limit = 1s;
  const auto started = std::chrono::steady_clock::now();
  const auto r = http_fetch(request);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::timed_out);
  EXPECT_EQ(r.error().text, "请求 " + server_.url("/silent") + " 超时");
  // The idle limit would also end it, but only after 30 s: this tells them apart.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(HttpClientTest, CancelEndsAWaitingRequestAtOnce) {
  // Windows ends a waiting WinHTTP call when its request handle is closed;
  // Wine 8 lets the call wait for its time limit, so under Wine the limit is
  // short and only the outcome is checked, not how soon it came.
  const bool wine = test::running_under_wine();
  FakeResponse silent;
  silent.never_answer = true;
  server_.answer("/silent", silent);
  HttpRequest request = get(server_.url("/silent"));
  // 60 s lies far beyond the 10 s bound checked below, so a quick end can only come from the
  // cancel and not from the limit.
  request.time_limit = wine ? 3s : 60s;
  HttpCancel cancel;
  request.cancel = &cancel;
  // Waits until the server has recorded the request, so that cancel() meets a call already waiting
  // for its answer and not one still to be sent. The 10 s bound ends the polling if the request
  // never arrives. The thread is declared after the cancel object it uses, so an early return from
  // a failed ASSERT joins it before that object is destroyed.
  std::jthread other([&] {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (server_.requests().empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(5ms);
    }
    cancel.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  const auto r = http_fetch(request);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::aborted);
  EXPECT_EQ(r.error().text, "请求 " + server_.url("/silent") + " 已中止");
  if (!wine) {
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "the request waited for its limit";
  }
  // cancel() has returned once the thread is joined, so the second fetch below starts with the
  // request already cancelled.
  other.join();
  EXPECT_EQ(server_.requests().size(), 1u);

  // Once cancelled, nothing more is sent.
  const auto again = http_fetch(request);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, HttpFailureKind::aborted);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpClientTest, AnswerWithinTheLimitArrives) {
  FakeResponse late{200, "late"};
  late.delay = 300ms;
  server_.answer("/late", late);
  const auto r = http_fetch(get(server_.url("/late")));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->body, "late");
}

TEST_F(HttpClientTest, RefusedConnectionIsNamed) {
  // Nothing listens on this port, so the connection is refused. The error names just host and
  // port, without the scheme or path.
  const auto port = test::unused_loopback_port();
  const auto r = http_fetch(get("http://127.0.0.1:" + std::to_string(port) + "/"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::cannot_connect);
  EXPECT_EQ(r.error().text, "无法连接到 127.0.0.1:" + std::to_string(port));
}

TEST_F(HttpClientTest, InvalidAddressIsRefusedBeforeAnyRequest) {
  const auto r = http_fetch(get("ftp://127.0.0.1/x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "无效的地址：ftp://127.0.0.1/x");
}

TEST_F(HttpClientTest, PostSendsBodyAndHeadersInTheGivenOrder) {
  server_.answer("/api", FakeResponse{200, "{}"});
  HttpRequest request = get(server_.url("/api?action=list_login"));
  request.method = HttpMethod::post;
  // The user name is not ASCII: the body has to arrive byte for byte, with no conversion on the
  // way.
  request.body = "{\"username\":\"张三\",\"password\":\"p\"}";
  request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                     {"Accept", "application/json"},
                     {"User-Agent", "Quorlo-ListWebServer/1.9.0"},
                     {"X-List-Token", "tok"}};
  const auto r = http_fetch(request);
  ASSERT_TRUE(r) << r.error().text;
  const auto received = server_.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/api?action=list_login");
  EXPECT_EQ(received[0].body, request.body);
  std::vector<HttpHeader> given;
  // The server also records headers the client adds itself, such as Host. Keeping only names the
  // test gave, in order of arrival, leaves a list that can be compared pair by pair with what was
  // sent. Names are matched exactly, so a change of case would drop one.
  for (const auto& [name, value] : received[0].headers) {
    for (const auto& h : request.headers) {
      if (h.name == name) given.push_back({name, value});
    }
  }
  // Must come before the loop, which indexes both lists by the same position; it also catches a
  // header that was lost or sent twice.
  ASSERT_EQ(given.size(), request.headers.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(given[i].name, request.headers[i].name);
    EXPECT_EQ(given[i].value, request.headers[i].value);
  }
  // With "Expect: 100-continue" a client holds its body back until the server sends an interim
  // answer.
  EXPECT_FALSE(received[0].header("Expect"));
}

TEST_F(HttpClientTest, HeaderThatWouldAddHeadersIsRefused) {
  server_.answer("/p", FakeResponse{200, ""});
  // In turn: CR LF in a value, a lone LF in a value, a line break in a name, a colon in a name,
  // and an empty name. Each would change how the header block is split into lines or names.
  for (const HttpHeader& bad : {HttpHeader{"X-List-Token", "t\r\nX-Evil: 1"},
                               HttpHeader{"X-List-Token", "t\nX"},
                               HttpHeader{"X-A\r\nX-Evil", "1"}, HttpHeader{"X:Y", "1"},
                               HttpHeader{"", "1"}}) {
    HttpRequest request = get(server_.url("/p"));
    request.headers = {bad};
    const auto r = http_fetch(request);
    ASSERT_FALSE(r) << bad.name;
    // The text gives the address but not the offending header, whose value can be a token.
    EXPECT_EQ(r.error().text, "请求 " + server_.url("/p") + " 的请求头无效");
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, PostWithoutContentTypeGetsNoneAdded) {
  server_.answer("/p", FakeResponse{200, ""});
  HttpRequest request = get(server_.url("/p"));
  request.method = HttpMethod::post;
  request.body = std::string(5000, 'x');  // large enough for an Expect header
  ASSERT_TRUE(http_fetch(request));
  const auto received = server_.requests();
  ASSERT_EQ(received.size(), 1u);
  // Some HTTP libraries label a POST body application/x-www-form-urlencoded on their own; here the
  // caller's header list decides alone.
  EXPECT_FALSE(received[0].header("Content-Type"));
  EXPECT_FALSE(received[0].header("Expect"));
  EXPECT_EQ(received[0].body, request.body);
}

TEST_F(HttpClientTest, MaxBytesReadsOnlyTheStart) {
  std::string body;
  // Counting upwards ("0,1,2,...") makes the text differ from place to place, so the 256 bytes
  // kept must really be the first ones.
  for (int i = 0; body.size() < 100000; ++i) body += std::to_string(i) + ",";
  server_.answer("/big", FakeResponse{200, body});
  server_.answer("/small", FakeResponse{200, "short"});
  // Reaching this cap is a success with a shortened body, whereas going over body_limit is a
  // failure.
  const auto cut = http_fetch(get(server_.url("/big")), 256);
  ASSERT_TRUE(cut) << cut.error().text;
  EXPECT_EQ(cut->status, 200);
  EXPECT_EQ(cut->body, body.substr(0, 256));
  const auto small = http_fetch(get(server_.url("/small")), 256);
  ASSERT_TRUE(small) << small.error().text;
  EXPECT_EQ(small->body, "short");
  // Zero means an empty body and not "no cap"; the request still succeeds.
  const auto none = http_fetch(get(server_.url("/small")), 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->body, "");
}

// An answer over the limit fails whether its head announces the length or
// not, and reading stops at the limit: an endless one ends too.
TEST_F(HttpClientTest, BodyLimitRefusesLongerAnswers) {
  constexpr std::size_t kLimit = 64 * 1024;
  FakeResponse endless{200, "0123456789"};
  endless.endless = true;
  server_.answer("/at-limit", FakeResponse{200, std::string(kLimit, 'a')});
  server_.answer("/announced", FakeResponse{200, std::string(kLimit + 1, 'b')});
  server_.answer("/endless", endless);
  // The limit is inclusive: 65536 bytes pass and 65537 are refused.
  struct Case {
    const char* path;
    bool refused;
  } cases[] = {{"/at-limit", false}, {"/announced", true}, {"/endless", true}};
  for (const auto& c : cases) {
    HttpRequest request = get(server_.url(c.path));
    request.body_limit = kLimit;
    const auto r = http_fetch(request);
    if (!c.refused) {
      ASSERT_TRUE(r) << c.path << ": " << r.error().text;
      EXPECT_EQ(r->body.size(), kLimit) << c.path;
      continue;
    }
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().kind, HttpFailureKind::too_large) << c.path << ": " << r.error().text;
    // Set for /announced too, although its length alone is enough to refuse it.
    EXPECT_TRUE(r.error().body_started) << c.path;
    EXPECT_EQ(r.error().text, server_.url(c.path) + " 的应答超过 64 KB，已停止读取");
  }
  // A streaming sink gets nothing past the limit either.
  HttpRequest request = get(server_.url("/endless"));
  request.body_limit = 100;
  std::size_t streamed = 0;
  // The first callback gets the status, the second each piece of the body; returning true lets the
  // stream go on.
  const auto r = http_stream(request, [](int) { return true; }, [&](std::string_view chunk) {
    streamed += chunk.size();
    return true;
  });
  ASSERT_FALSE(r);
  // A limit of 100 is written in bytes, while 65536 above appears as 64 KB.
  EXPECT_EQ(r.error().text, server_.url("/endless") + " 的应答超过 100 字节，已停止读取");
  // An upper bound and not an exact count: the sink may have been given less than the limit when
  // reading stops.
  EXPECT_LE(streamed, 100u);
}

TEST_F(HttpClientTest, StreamsTheBodyInOrderedChunks) {
  std::string body;
  for (int i = 0; body.size() < 200000; ++i) body += static_cast<char>('a' + i % 26);
  server_.answer("/stream", FakeResponse{200, body});
  std::vector<int> statuses;
  std::string joined;
  std::size_t chunks = 0;
  std::size_t largest = 0;
  const auto r = http_stream(
      get(server_.url("/stream")),
      [&](int status) {
        statuses.push_back(status);
        // Returns false, which ends the stream, if any body arrived before the status. The order
        // of the two callbacks is thus checked by the stream succeeding.
        return joined.empty();
      },
      [&](std::string_view chunk) {
        ++chunks;
        largest = std::max(largest, chunk.size());
        joined += chunk;
        return true;
      });
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*r, 200);
  // Comparing the whole list also proves that the status was reported exactly once.
  EXPECT_EQ(statuses, std::vector<int>{200});
  EXPECT_EQ(joined, body);
  // 200000 bytes must come in several pieces, none larger than kHttpChunkBytes; a client that
  // gathered the whole body first and passed it on in one go would fail here.
  EXPECT_GT(chunks, 1u);
  EXPECT_LE(largest, kHttpChunkBytes);
}

TEST_F(HttpClientTest, SinkCanStopTheStream) {
  server_.answer("/stream", FakeResponse{200, std::string(100000, 'z')});
  std::size_t seen = 0;
  const auto by_chunk = http_stream(
      get(server_.url("/stream")), [](int) { return true; },
      [&](std::string_view chunk) {
        seen += chunk.size();
        return false;
      });
  ASSERT_FALSE(by_chunk);
  // A sink that returns false gives the same kind of failure as a cancelled request.
  EXPECT_EQ(by_chunk.error().kind, HttpFailureKind::aborted);
  EXPECT_TRUE(by_chunk.error().body_started);
  // The sink refuses its first chunk, so a total below the full size shows that the body was not
  // handed over in one piece.
  EXPECT_LT(seen, 100000u);

  bool chunk_seen = false;
  const auto by_status = http_stream(
      get(server_.url("/stream")), [](int) { return false; },
      [&](std::string_view) { return chunk_seen = true; });
  ASSERT_FALSE(by_status);
  EXPECT_EQ(by_status.error().kind, HttpFailureKind::aborted);
  EXPECT_FALSE(chunk_seen);
}

TEST_F(HttpClientTest, BodyCutShortIsAReadFailure) {
  FakeResponse cut{200, std::string(5000, 'c')};
  // The connection ends after 100 of the 5000 bytes. The part received must not pass for a
  // complete answer.
  cut.cut_after = 100;
  server_.answer("/cut", cut);
  const auto r = http_fetch(get(server_.url("/cut")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::other);
  EXPECT_TRUE(r.error().body_started);
  // Only the start is compared, leaving the detail after it free to differ.
  EXPECT_TRUE(r.error().text.starts_with("请求 " + server_.url("/cut") + " 失败")) << r.error().text;
}

TEST_F(HttpClientTest, RedirectPolicies) {
  server_.answer("/end", FakeResponse{200, "end"});
  // A relative Location: "end" is resolved against /rel and gives /end.
  server_.answer("/rel", redirect_to("end"));
  server_.answer("/plain", redirect_to(server_.url("/end"), 301));
  server_.answer("/other-host",
                 redirect_to("http://localhost:" + std::to_string(server_.port()) + "/end"));
  struct Case {
    const char* path;
    RedirectPolicy policy;
    const char* refused_target;  // nullptr: followed to /end
  } cases[] = {
      {"/rel", RedirectPolicy::follow, nullptr},
      {"/other-host", RedirectPolicy::follow, nullptr},
      {"/rel", RedirectPolicy::forbid, "/end"},
      {"/plain", RedirectPolicy::same_host_https, "/end"},  // not https
      {"/plain", RedirectPolicy::https_only, "/end"},
  };
  // All cases share one server, so the total checked at the end adds up over them: two followed
  // redirects make two requests each and three refused ones make one each, 2 * 2 + 3 = 7.
  for (const auto& c : cases) {
    HttpRequest request = get(server_.url(c.path));
    request.redirects = c.policy;
    const auto r = http_fetch(request);
    if (c.refused_target == nullptr) {
      ASSERT_TRUE(r) << c.path << ": " << r.error().text;
      EXPECT_EQ(r->body, "end") << c.path;
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error().kind, HttpFailureKind::redirect);
      // The target is shown as a full address even where the Location was relative, as with /rel.
      EXPECT_EQ(r.error().text, server_.url(c.path) + " 重定向到 " +
                                    server_.url(c.refused_target) + "，未跟随");
    }
  }
  // Refused redirects never reach their target.
  EXPECT_EQ(server_.requests().size(), 7u);
}

TEST_F(HttpClientTest, RedirectToAnotherHostUnderSameHostHttpsIsRefused) {
  // The target is https, so only the differing host can be the reason for refusal. A client that
  // followed it would try port 1 and fail with another kind than redirect.
  server_.answer("/away", redirect_to("https://localhost:1/end"));
  HttpRequest request = get(server_.url("/away"));
  request.redirects = RedirectPolicy::same_host_https;
  const auto r = http_fetch(request);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::redirect);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpClientTest, RedirectKeepsOrDropsThePostBody) {
  server_.answer("/end", FakeResponse{200, "end"});
  // 303 turns the POST into a GET without a body, while 307 repeats the method and body unchanged.
  server_.answer("/303", redirect_to("/end", 303));
  server_.answer("/307", redirect_to("/end", 307));
  for (const char* path : {"/303", "/307"}) {
    HttpRequest request = get(server_.url(path));
    request.method = HttpMethod::post;
    request.body = "payload";
    request.headers = {{"Content-Type", "text/plain"}, {"X-Keep", "1"}};
    ASSERT_TRUE(http_fetch(request)) << path;
  }
  const auto received = server_.requests();
  // Each path makes two requests: 0 and 2 are the original POSTs, 1 and 3 the ones that followed
  // the redirect. The size is asserted first because the lines below index up to 3.
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[1].method, "GET");
  EXPECT_EQ(received[1].body, "");
  // Content-Type describes the body and goes with it; other headers given by the caller are kept.
  EXPECT_FALSE(received[1].header("Content-Type"));
  EXPECT_EQ(received[1].header("X-Keep"), "1");
  EXPECT_EQ(received[3].method, "POST");
  EXPECT_EQ(received[3].body, "payload");
  EXPECT_EQ(received[3].header("Content-Type"), "text/plain");
}

TEST_F(HttpClientTest, EndlessRedirectsStop) {
  server_.answer("/loop", redirect_to("/loop"));
  const auto r = http_fetch(get(server_.url("/loop")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, HttpFailureKind::redirect);
  EXPECT_EQ(r.error().text, server_.url("/loop") + " 重定向次数过多");
  // The first request plus one for each redirect followed; the answer to the last one is a
  // redirect too many.
  EXPECT_EQ(server_.requests().size(), static_cast<std::size_t>(kHttpMaxRedirects) + 1);
}

// Every answer is held until all requests have arrived: requests made one
// after another would hold the first until the test gives up on it.
TEST_F(HttpClientTest, RequestsRunAtOnceOnSeveralThreads) {
  constexpr int kThreads = 8;
  std::atomic<int> arrived{0};
  std::atomic<bool> gave_up{false};
  const auto give_up_at = std::chrono::steady_clock::now() + 10s;
  server_.handle("/who", [&](const test::ReceivedRequest& r) {
    ++arrived;
    // Echoes the target, so each thread can tell its own answer from those of the other threads.
    FakeResponse answer{200, r.target};
    // Holds the answer back while this returns true: until all eight requests are in, or until the
    // shared deadline passes, which sets gave_up and releases them so that the test fails instead
    // of hanging.
    answer.hold_while = [&] {
      if (arrived.load() >= kThreads) return false;
      if (std::chrono::steady_clock::now() < give_up_at) return true;
      gave_up = true;
      return false;
    };
    return answer;
  });
  std::vector<std::string> bodies(kThreads);
  {
    // The jthreads join when this block ends, so every body is written before the checks below
    // read them.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        const auto r = http_fetch(get(server_.url("/who?n=" + std::to_string(i))));
        // Each thread writes only its own element of a vector sized beforehand, so no lock is
        // needed. A failed request leaves its element empty, and the comparison at the end reports
        // it.
        if (r) bodies[i] = r->body;
      });
    }
  }
  EXPECT_FALSE(gave_up);
  EXPECT_EQ(arrived.load(), kThreads);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(bodies[i], "/who?n=" + std::to_string(i));
}

}  // namespace
}  // namespace qlws
