// The HTTP/1.1 server under every service: it binds and listens, and its
// event loop runs on the thread that calls run() (the service's serving
// thread), which accepts, reads, asks the responder for each answer and
// writes it, all on that one thread. Writes never block: a slow client waits
// for its own answer and nobody else's. Boost.Asio and Beast stay inside
// this folder's server files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "main/http/descriptor_budget.hpp"
#include "main/http/http_answer.hpp"
#include "main/http/peer_address.hpp"

namespace qlws {

namespace http_detail {
class ServerCore;
}  // namespace http_detail

// One request as read from a connection; the views live until the answer is given.
struct IncomingRequest {
  std::string_view method;
  std::string_view target;  // exactly as sent, query included
  PeerAddress client;       // not known: `known` false
  unsigned version = 11;    // 10 for HTTP/1.0, 11 for HTTP/1.1
  bool keep_alive = true;
  // The first Referer and User-Agent values, cut at
  // http_limits::kKeptHeaderBytes (at a UTF-8 character); empty when absent.
  std::string_view referer;
  std::string_view user_agent;
  // The wall clock's second as the answer's Date header has it.
  std::int64_t unix_seconds = 0;
};

// What the serving thread does with the server's requests and errors. All
// are called on the thread that runs the server.
class RequestResponder {
 public:
  virtual HttpAnswer answer(const IncomingRequest& request) = 0;
  // A request that could not be read (`status` 400 or 431) is being
  // answered with that bare status and the connection ends after it: once
  // per refusal, before the answer is written.
  virtual void refused(unsigned status, const PeerAddress& client, std::int64_t unix_seconds) = 0;
  // The number of open connections: after each accept, and after each
  // connection that closes while the server runs (not while it stops).
  virtual void connections_changed(std::size_t open, std::int64_t unix_seconds) = 0;
  // A failure of the server itself (accepting failed: out of descriptors or
  // memory), reported once until accepting works again.
  virtual void server_error(std::string text) = 0;

 protected:
  ~RequestResponder() = default;
};

struct ServerCreateError {
  std::string text;      // the system's message + " (os error N)"
  int native_code = 0;   // errno / WinSock code, 0 when not from the system
};

// How a file's bytes go to the socket on Windows (Linux always uses sendfile).
enum class FileBodies {
  system_default,  // TransmitFile on server editions, copied on client editions
  transmitted,     // TransmitFile from the system cache
  copied,          // read into a buffer of the connection, then written
};

struct ServerOptions {
  // The part of the descriptor budget the server draws on.
  ServiceKind kind = ServiceKind::Site;
  // The budget; null: the process's (DescriptorBudget::process()).
  DescriptorBudget* budget = nullptr;
  // Open connections at most besides the budget; 0: the budget alone.
  std::size_t max_connections = 0;
  FileBodies file_bodies = FileBodies::system_default;
};

class HttpServer {
 public:
  // Binds and listens on "{ip}:{port}". Port 0 takes a free port (see port()).
  static std::expected<std::shared_ptr<HttpServer>, ServerCreateError> create(
      std::string_view address, const ServerOptions& options = {});

  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  ServiceKind kind() const;
  DescriptorBudget& descriptor_budget() const;

  // Serves on the calling thread until stop(). Once per server.
  void run(RequestResponder& responder);

  // From any thread, also before run(): closes the listener and resets every
  // connection, answers in flight included, so that nothing of this server
  // holds the port any more; run() then returns. Idempotent.
  void stop();

 private:
  explicit HttpServer(std::shared_ptr<http_detail::ServerCore> core);
  std::shared_ptr<http_detail::ServerCore> core_;
};

}  // namespace qlws
