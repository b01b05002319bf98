// Inside of the HTTP server, shared by http_server.cpp (the listener, the
// connection registry, time limits and stop), http_session.cpp (one
// connection) and the platform's file_body.cpp (a file from disk to the
// socket). Boost.Asio and Beast are visible here: no other file may include
// this one.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include "common/guarded.hpp"
#include "common/text/utf8.hpp"
#include "main/http/http_limits.hpp"
#include "main/http/http_server.hpp"
#include "main/http/peer_address.hpp"
#include "common/product.hpp"

namespace qlws::http_detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// How often a server with no room in the descriptor budget looks again.
inline constexpr std::chrono::milliseconds kRoomLookInterval{50};

// The system's text for an Asio error (message + " (os error N)").
std::string error_text(const error_code& ec);

// The parts of a request that a connection keeps, in buffers it reuses from
// one request to the next.
struct RequestText {
  std::string method;
  std::string target;
  std::string referer;     // the first Referer value, cut at kKeptHeaderBytes
  std::string user_agent;  // the first User-Agent value, cut likewise
};

// Parses one request: keeps the request line and the first Referer and
// User-Agent, counts header fields and throws the body away as it arrives.
class RequestParser final : public bhttp::basic_parser<true> {
 public:
  explicit RequestParser(RequestText& text) : text_(text) {
    text_.referer.clear();
    text_.user_agent.clear();
    header_limit(http_limits::kMaxHeaderBytes);
    body_limit(http_limits::kMaxRequestBody);
  }
  unsigned version() const { return version_; }

 private:
  using text = beast::string_view;
  void on_request_impl(bhttp::verb, text method, text target, int version, error_code&) override {
    text_.method.assign(method.data(), method.size());
    text_.target.assign(target.data(), target.size());
    version_ = static_cast<unsigned>(version);
  }
  void on_response_impl(int, text, int, error_code&) override {}
  // Beast knows a field's name case-insensitively: Referer and REFERER are one.
  void on_field_impl(bhttp::field name, text, text value, error_code& ec) override {
    if (++fields_ > http_limits::kMaxHeaderCount) {
      ec = bhttp::error::header_limit;
    } else if (name == bhttp::field::referer) {
      keep_first(referer_seen_, text_.referer, value);
    } else if (name == bhttp::field::user_agent) {
      keep_first(user_agent_seen_, text_.user_agent, value);
    }
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(text body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, text, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, text body, error_code&) override { return body.size(); }
  void on_finish_impl(error_code&) override {}

  static void keep_first(bool& seen, std::string& kept, text value) {
    if (seen) return;
    seen = true;
    kept.assign(utf8_prefix(value, http_limits::kKeptHeaderBytes));
  }

  RequestText& text_;
  unsigned version_ = 11;
  std::size_t fields_ = 0;
  bool referer_seen_ = false;
  bool user_agent_seen_ = false;
};

// The peer as the records keep it: IPv4, and IPv4 mapped into IPv6 (a
// dual-stack listener's), as the one IPv4 form; port 0: not known.
PeerAddress peer_address_of(const tcp::endpoint& endpoint);

class ServerCore;

// One connection, on the serving thread.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(ServerCore& core, tcp::socket socket, const tcp::endpoint& peer, DescriptorHold descriptor)
      : core_(core), socket_(std::move(socket)), peer_(peer_address_of(peer)), descriptor_(std::move(descriptor)) {
    buffer_.max_size(http_limits::kMaxHeaderBytes + 64 * 1024);
  }

  void start();
  // Ends the connection in order (the client reads the end of the stream).
  void close();
  // Ends it at once with a reset, so that it does not linger on the port.
  void reset();
  bool expired(Clock::time_point now) const { return deadline_ < now; }

  // The registry's bookkeeping (ServerCore only).
  std::size_t registry_index_ = 0;
  // Links of the list of connections waiting for a request, oldest first.
  Session* idle_prev_ = nullptr;
  Session* idle_next_ = nullptr;
  bool idle_ = false;

 private:
  void read_request();
  void on_read(const error_code& ec);
  void refuse(unsigned status);
  void start_answer();
  void write_memory_body();
  void write_rest(std::span<const net::const_buffer> pieces);
  void send_file_body();  // platform-specific (posix/, win32/)
  void copy_file_piece();  // Windows
  void finish_answer();
  void release_answer();

  ServerCore& core_;
  tcp::socket socket_;
  const PeerAddress peer_;  // converted once, at the accept
  DescriptorHold descriptor_;  // the socket's share of the budget
  beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  // The request being answered.
  RequestText request_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  bool first_request_ = true;

  HttpAnswer answer_;
  std::string header_;  // reused for every answer
  std::array<net::const_buffer, 2> pieces_;  // what the current write sends
  std::string copy_buffer_;  // file bytes on their way, where they are copied
  std::uint64_t header_sent_ = 0;
  std::uint64_t body_sent_ = 0;
  std::uint64_t sent_since_deadline_ = 0;
  bool close_after_ = false;
  bool closed_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();
};

class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  explicit ServerCore(const ServerOptions& options);
  ~ServerCore();

  std::optional<ServerCreateError> listen(const tcp::endpoint& endpoint);
  void run(RequestResponder& responder);
  void stop();
  std::uint16_t port() const { return port_; }
  ServiceKind kind() const { return kind_; }
  DescriptorBudget& budget() const { return budget_; }
  bool copy_file_bodies() const { return copy_file_bodies_; }
  std::size_t connection_count() const { return sessions_.size(); }  // serving thread

  // Serving thread only.
  RequestResponder& responder() { return *responder_; }
  net::io_context& io() { return io_; }
  void forget(Session& session);
  void mark_idle(Session& session);
  void mark_busy(Session& session);
  // Reads the wall clock: the second now. The Date header's text of that
  // second is made once per second, and date_text() gives it until the next read.
  std::int64_t clock_second();
  std::string_view date_text() const { return date_text_; }
  const std::string& server_name() const { return server_name_; }

 private:
  bool has_room() const;
  void start_accept();
  void on_accept(const error_code& ec, tcp::socket socket, const tcp::endpoint& peer);
  bool close_longest_idle();
  void start_sweep();
  void close_all();
  void report_connections();

  // Declared first so that it is destroyed last: sockets and timers below
  // need it while they are destroyed.
  net::io_context io_{1};
  net::executor_work_guard<net::io_context::executor_type> work_;
  tcp::acceptor acceptor_{io_};
  net::steady_timer sweep_timer_{io_};
  net::steady_timer accept_retry_timer_{io_};
  net::steady_timer room_timer_{io_};
  tcp::endpoint accepted_peer_;
  std::uint16_t port_ = 0;
  DescriptorBudget& budget_;
  const ServiceKind kind_;
  const std::size_t max_connections_;  // 0: the budget alone
  bool copy_file_bodies_ = false;
  const std::string server_name_ = user_agent();
  // Whether run() began, and whether stop() was called: stop() comes from
  // another thread.
  struct RunState {
    bool running = false;
    bool stop_requested = false;
  };
  Guarded<RunState> run_state_;

  // Serving thread state.
  RequestResponder* responder_ = nullptr;
  std::vector<std::shared_ptr<Session>> sessions_;
  Session* idle_head_ = nullptr;
  Session* idle_tail_ = nullptr;
  bool accepting_ = false;
  bool accept_failing_ = false;
  bool waiting_for_room_ = false;
  bool io_closed_ = false;
  std::int64_t date_second_ = -1;
  std::string date_text_;
};

}  // namespace qlws::http_detail
