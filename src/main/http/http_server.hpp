// The HTTP/1.1 server under every service: it binds and listens, accepts and
// reads on its own I/O thread, and queues complete requests for one serving
// thread, which takes them in batches and hands each answer back to be written
// on the I/O thread. Boost.Asio and Beast stay inside http_server.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/http/http_answer.hpp"

namespace qlws {

namespace http_detail {
class ServerCore;
class Session;
}  // namespace http_detail

// One request read from a connection and waiting for its answer. The
// connection reads nothing more until the answer is written, so the views
// below stay valid as long as this object lives.
class PendingRequest {
 public:
  PendingRequest() = default;
  PendingRequest(PendingRequest&&) noexcept = default;
  PendingRequest& operator=(PendingRequest&&) noexcept = default;

  std::string_view method() const;
  // The request target exactly as sent, query included.
  std::string_view target() const;
  // "{ip}:{port}" of the client, or empty when it is not known.
  std::string_view client() const;
  // 10 for HTTP/1.0, 11 for HTTP/1.1.
  unsigned version() const;
  bool keep_alive() const;

  // Hands the answer to the I/O thread. Once per request; after the server
  // has shut down the answer is dropped.
  void respond(HttpAnswer answer);

 private:
  friend class http_detail::ServerCore;
  PendingRequest(std::shared_ptr<http_detail::ServerCore> core,
                 std::shared_ptr<http_detail::Session> session);
  // Declared before the session so that the session goes first.
  std::shared_ptr<http_detail::ServerCore> core_;
  std::shared_ptr<http_detail::Session> session_;
};

struct ServerCreateError {
  std::string text;      // the system's message + " (os error N)"
  int native_code = 0;   // errno / WinSock code, 0 when not from the system
};

class HttpServer {
 public:
  // Binds and listens on "{ip}:{port}" and starts the I/O thread. Port 0
  // takes a free port (see port()).
  static std::expected<std::shared_ptr<HttpServer>, ServerCreateError> create(
      std::string_view address);

  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;

  // Waits up to `timeout` and moves every queued request into `out` (cleared
  // first). Returns a server error text instead; after shutdown() the text
  // contains "unblocked". Nothing in `out` and no error: time-out or unblock().
  std::optional<std::string> receive(std::chrono::milliseconds timeout,
                                     std::vector<PendingRequest>& out);

  // Wakes a receive() waiting on another thread (or the next one to wait).
  void unblock();

  // Closes the listener and every connection, answers in flight included,
  // and joins the I/O thread. Idempotent.
  void shutdown();

  // Bytes of in-memory answers handed over and not yet written.
  std::uint64_t buffered_bytes() const;

 private:
  explicit HttpServer(std::shared_ptr<http_detail::ServerCore> core);
  std::shared_ptr<http_detail::ServerCore> core_;
};

// Opens a TCP connection to 127.0.0.1:{port} and closes it at once, giving up
// after `limit`. Wakes an accept that might be waiting; failures are ignored.
void poke_listener(std::uint16_t port, std::chrono::milliseconds limit);

}  // namespace qlws
