// The server's shared side: the listener and its accept loop, the time-limit
// sweep, the queue of requests for the serving thread and the outbox of
// answers for the I/O thread, shutdown, and the public classes over them.
#include "main/http/http_server.hpp"

#include <charconv>

#include <boost/asio/post.hpp>

#include "main/http/http_date.hpp"
#include "main/http/http_server_core.hpp"
#include "platform/os_error.hpp"
#include "platform/socket_setup.hpp"

namespace qlws {

namespace http_detail {

using namespace http_limits;

std::string error_text(const error_code& ec) {
  if (ec.category() == boost::system::system_category()) return os_error_text(ec.value());
  return ec.message();
}

std::optional<ServerCreateError> ServerCore::listen(const tcp::endpoint& endpoint) {
  const auto failure = [](const error_code& ec) {
    return ServerCreateError{error_text(ec), ec.value()};
  };
  error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) return failure(ec);
  if (const int code = prepare_listen_socket(static_cast<std::uintptr_t>(acceptor_.native_handle()));
      code != 0) {
    return ServerCreateError{os_error_text(code), code};
  }
  acceptor_.bind(endpoint, ec);
  if (ec) return failure(ec);
  acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return failure(ec);
  port_ = acceptor_.local_endpoint(ec).port();
  return std::nullopt;
}

void ServerCore::run() {
  start_accept();
  start_sweep();
  thread_ = std::thread([this] {
    for (;;) {
      try {
        io_.run();
        return;
      } catch (...) {
        // A handler failed (out of memory, most likely): keep serving the others.
      }
    }
  });
}

void ServerCore::start_accept() {
  if (io_closed_) return;
  if (sessions_.size() >= kMaxConnections) {
    accept_paused_ = true;  // resumed by forget() when a connection ends
    return;
  }
  // The peer's address comes with the accept, sparing a call per connection.
  acceptor_.async_accept(accepted_peer_, [this](const error_code& ec, tcp::socket socket) {
    on_accept(ec, std::move(socket));
  });
}

void ServerCore::on_accept(const error_code& ec, tcp::socket socket) {
  if (io_closed_) return;
  if (ec) {
    if (ec == net::error::connection_aborted || ec == net::error::interrupted ||
        ec == net::error::try_again) {
      start_accept();
      return;
    }
    // Out of descriptors or memory: report once, then try again shortly.
    if (!accept_failing_) report_error(error_text(ec));
    accept_failing_ = true;
    accept_retry_timer_.expires_after(std::chrono::milliseconds(100));
    accept_retry_timer_.async_wait([this](const error_code& wait_ec) {
      if (!wait_ec && !io_closed_) start_accept();
    });
    return;
  }
  accept_failing_ = false;
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto session = std::make_shared<Session>(*this, std::move(socket), accepted_peer_);
  session->registry_index_ = sessions_.size();
  sessions_.push_back(session);
  session->start();
  start_accept();
}

void ServerCore::forget(Session& session) {
  const std::size_t index = session.registry_index_;
  if (index >= sessions_.size() || sessions_[index].get() != &session) return;
  if (index + 1 != sessions_.size()) {
    sessions_[index] = std::move(sessions_.back());
    sessions_[index]->registry_index_ = index;
  }
  sessions_.pop_back();
  if (accept_paused_ && !io_closed_) {
    accept_paused_ = false;
    start_accept();
  }
}

// Drops connections that passed their read or write time limit.
void ServerCore::start_sweep() {
  sweep_timer_.expires_after(std::chrono::seconds(1));
  sweep_timer_.async_wait([this](const error_code& ec) {
    if (ec || io_closed_) return;
    const auto now = Clock::now();
    // Backwards: forget() moves the last session into the freed place.
    for (std::size_t i = sessions_.size(); i-- > 0;) {
      if (i < sessions_.size() && sessions_[i]->expired(now)) {
        const auto keep = sessions_[i];
        keep->close();
      }
    }
    start_sweep();
  });
}

std::string_view ServerCore::date_now() {
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::int64_t second = now.time_since_epoch().count();
  if (second != date_second_) {
    date_text_ = format_http_date(second);
    date_second_ = second;
  }
  return date_text_;
}

void ServerCore::enqueue(std::shared_ptr<Session> session) {
  bool was_empty = false;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    was_empty = incoming_.empty();
    incoming_.push_back(std::move(session));
  }
  // A waiting receive can only be waiting while the queue is empty.
  if (was_empty) ready_.notify_one();
}

void ServerCore::report_error(std::string text) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    errors_.push_back(std::move(text));
  }
  ready_.notify_one();
}

std::optional<std::string> ServerCore::receive(std::chrono::milliseconds timeout,
                                               std::vector<PendingRequest>& out) {
  out.clear();
  std::unique_lock lock(mutex_);
  ready_.wait_for(lock, timeout, [this] {
    return stopped_ || wake_pending_ || !incoming_.empty() || !errors_.empty();
  });
  if (stopped_) return std::string("HTTP server shut down (unblocked)");
  wake_pending_ = false;
  if (!incoming_.empty()) {
    const auto self = shared_from_this();
    out.reserve(incoming_.size());
    for (auto& session : incoming_) out.push_back(PendingRequest(self, std::move(session)));
    incoming_.clear();
    return std::nullopt;
  }
  if (!errors_.empty()) {
    std::string text = std::move(errors_.front());
    errors_.pop_front();
    return text;
  }
  return std::nullopt;
}

void ServerCore::unblock() {
  {
    std::lock_guard lock(mutex_);
    wake_pending_ = true;
  }
  ready_.notify_all();
}

void ServerCore::submit(std::shared_ptr<Session> session, HttpAnswer&& answer) {
  std::uint64_t counted = 0;
  if (const auto* bytes = std::get_if<std::string>(&answer.body)) counted = bytes->size();
  buffered_.fetch_add(counted, std::memory_order_relaxed);
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      buffered_.fetch_sub(counted, std::memory_order_relaxed);
      return;
    }
    // One wake-up of the I/O thread per batch of answers.
    post = outbox_.empty();
    outbox_.push_back(Outgoing{std::move(session), std::move(answer), counted});
  }
  if (post) net::post(io_, [this] { flush_outbox(); });
}

void ServerCore::flush_outbox() {
  {
    std::lock_guard lock(mutex_);
    outbox_taken_.swap(outbox_);
  }
  for (auto& outgoing : outbox_taken_) {
    outgoing.session->take_answer(std::move(outgoing.answer), outgoing.counted_bytes);
  }
  outbox_taken_.clear();
}

void ServerCore::close_all() {
  io_closed_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  sweep_timer_.cancel();
  accept_retry_timer_.cancel();
  const auto open = std::move(sessions_);
  sessions_.clear();
  for (const auto& session : open) session->close();
}

void ServerCore::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  ready_.notify_all();
  std::lock_guard join_lock(join_mutex_);
  if (thread_.joinable()) {
    net::post(io_, [this] {
      close_all();
      work_.reset();  // run() returns once the aborted operations have finished
    });
    thread_.join();
  }
  std::vector<std::shared_ptr<Session>> dropped_incoming;
  std::vector<Outgoing> dropped_outbox;
  {
    std::lock_guard lock(mutex_);
    dropped_incoming.swap(incoming_);
    dropped_outbox.swap(outbox_);
  }
}

}  // namespace http_detail

using http_detail::ServerCore;
using http_detail::error_code;
using http_detail::tcp;
namespace net = boost::asio;

// ----------------------------------------------------------- PendingRequest

PendingRequest::PendingRequest(std::shared_ptr<ServerCore> core,
                               std::shared_ptr<http_detail::Session> session)
    : core_(std::move(core)), session_(std::move(session)) {}

std::string_view PendingRequest::method() const { return session_->method_; }
std::string_view PendingRequest::target() const { return session_->target_; }
std::string_view PendingRequest::client() const { return session_->client_; }
unsigned PendingRequest::version() const { return session_->version_; }
bool PendingRequest::keep_alive() const { return session_->keep_alive_; }

void PendingRequest::respond(HttpAnswer answer) {
  if (!session_ || !core_) return;
  core_->submit(std::move(session_), std::move(answer));
  session_.reset();
}

// --------------------------------------------------------------- HttpServer

namespace {

std::optional<tcp::endpoint> parse_endpoint(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = address.substr(0, colon);
  const std::string_view port_text = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
    return std::nullopt;
  }
  error_code parse_ec;
  const auto ip = net::ip::make_address(std::string(host), parse_ec);
  if (parse_ec) return std::nullopt;
  return tcp::endpoint(ip, static_cast<std::uint16_t>(port));
}

}  // namespace

HttpServer::HttpServer(std::shared_ptr<ServerCore> core) : core_(std::move(core)) {}

HttpServer::~HttpServer() { core_->shutdown(); }

std::expected<std::shared_ptr<HttpServer>, ServerCreateError> HttpServer::create(
    std::string_view address) {
  const auto endpoint = parse_endpoint(address);
  if (!endpoint) return std::unexpected(ServerCreateError{"地址格式不正确", 0});
  auto core = std::make_shared<ServerCore>();
  if (auto error = core->listen(*endpoint)) return std::unexpected(std::move(*error));
  try {
    core->run();
  } catch (const std::system_error& e) {
    return std::unexpected(ServerCreateError{os_error_text(e.code()), 0});
  }
  return std::shared_ptr<HttpServer>(new HttpServer(std::move(core)));
}

std::uint16_t HttpServer::port() const { return core_->port(); }

std::optional<std::string> HttpServer::receive(std::chrono::milliseconds timeout,
                                               std::vector<PendingRequest>& out) {
  return core_->receive(timeout, out);
}

void HttpServer::unblock() { core_->unblock(); }

void HttpServer::shutdown() { core_->shutdown(); }

std::uint64_t HttpServer::buffered_bytes() const { return core_->buffered_bytes(); }

void poke_listener(std::uint16_t port, std::chrono::milliseconds limit) {
  net::io_context io{1};
  tcp::socket socket(io);
  socket.async_connect(tcp::endpoint(net::ip::address_v4::loopback(), port), [](const error_code&) {});
  io.run_for(limit);
  error_code ignored;
  socket.close(ignored);
}

}  // namespace qlws
