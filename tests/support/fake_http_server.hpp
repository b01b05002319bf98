// A scriptable plain-HTTP server on loopback for tests of code that makes
// requests: each path gets a fixed or computed answer (status, headers, body,
// a delay, a redirect, no answer at all, a body cut short or one without
// end), and every request received is recorded with its headers in the order
// they came.
// It runs on its own thread from construction to destruction; destruction
// closes every connection, answered or not.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlws::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct FakeResponse {
  int status = 200;
  std::string body;
  FakeHeaders headers;  // added after the server's own Content-Length
  std::chrono::milliseconds delay{0};  // wait this long before answering
  // Answer only once this returns false (asked on the server's thread every
  // few milliseconds, after the delay); other requests are served meanwhile.
  std::function<bool()> hold_while;
  bool never_answer = false;           // keep the connection open and say nothing
  // Announce the whole body but send only this many bytes of it, then close.
  std::optional<std::size_t> cut_after;
  // Send the body over and over without announcing a length, until the
  // client goes away (an answer without end, to any client that stops at a
  // limit). The server gives up after kEndlessBytes all the same, so that a
  // client that reads on to the end (Wine's WinHTTP may drain what is left
  // when a request is closed) ends the test instead of hanging it.
  bool endless = false;
  static constexpr std::size_t kEndlessBytes = 32 * 1024 * 1024;
};

// A loopback port that was free a moment ago and has no listener: a
// connection to it is refused.
std::uint16_t unused_loopback_port();

// An answer of `status` (301, 302, 303, 307, 308) pointing at `location`.
FakeResponse redirect_to(std::string location, int status = 302);

struct ReceivedRequest {
  std::string method;
  std::string target;  // path and query as sent
  FakeHeaders headers;  // in the order received
  std::string body;

  // The first value of the header `name` (ASCII case ignored), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

class FakeHttpServer {
 public:
  using Handler = std::function<FakeResponse(const ReceivedRequest&)>;

  FakeHttpServer();  // listens on 127.0.0.1 at a free port
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:{port}{target}"
  std::string url(std::string_view target = "/") const;

  // Requests whose path (the target without its query) equals `path` get this
  // answer, or the handler's; any other path gets 404.
  void answer(std::string path, FakeResponse response);
  void handle(std::string path, Handler handler);

  // Every request received so far, in order of arrival.
  std::vector<ReceivedRequest> requests() const;

  struct Impl;  // opaque; named by the connections in the .cpp

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qlws::test
