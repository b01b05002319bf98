// The server's shared side: the listener and its accept loop, the registry
// of connections with the list of idle ones, the time-limit sweep, stop, and
// the public class over them.
#include "main/http/http_server.hpp"

#include <charconv>

#include <boost/asio/post.hpp>

#include "main/http/http_date.hpp"
#include "main/http/http_server_core.hpp"
#include "platform/file_transfer.hpp"
#include "platform/os_error.hpp"
#include "platform/socket_setup.hpp"

namespace qlws {

namespace http_detail {

using namespace http_limits;

std::string error_text(const error_code& ec) {
  if (ec.category() == boost::system::system_category()) return os_error_text(ec.value());
  return ec.message();
}

ServerCore::ServerCore(const ServerOptions& options)
    : work_(net::make_work_guard(io_)),
      budget_(options.budget != nullptr ? *options.budget : DescriptorBudget::process()),
      kind_(options.kind),
      max_connections_(options.max_connections),
      copy_file_bodies_(options.file_bodies == FileBodies::copied ||
                        (options.file_bodies == FileBodies::system_default &&
                         !transmit_file_runs_unqueued())) {
  budget_.add_server();
}

ServerCore::~ServerCore() {
  // run() has returned or never ran: nothing else touches the sessions now.
  io_closed_ = true;
  const auto open = std::move(sessions_);
  sessions_.clear();
  for (const auto& session : open) session->reset();
  budget_.remove_server();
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

void ServerCore::run(RequestResponder& responder) {
  {
    const auto state = run_state_.lock();
    if (state->stop_requested) return;
    state->running = true;
  }
  responder_ = &responder;
  hold_broken_pipe_signals_on_this_thread();
  start_accept();
  start_sweep();
  for (;;) {
    try {
      io_.run();
      return;
    } catch (...) {
      // A handler failed (out of memory, most likely): keep serving the others.
    }
  }
}

void ServerCore::stop() {
  const auto state = run_state_.lock();
  if (state->stop_requested) return;
  state->stop_requested = true;
  if (!state->running) {
    // No loop runs the server: nothing but the listener is open.
    close_all();
    return;
  }
  net::post(io_, [this] {
    close_all();
    work_.reset();  // run() returns once the aborted operations have finished
  });
}

bool ServerCore::has_room() const {
  return (max_connections_ == 0 || sessions_.size() < max_connections_) && budget_.has_room(kind_);
}

// Accepting goes on while there is room, or an idle connection to give way.
// Room that this server's connections give back resumes it at once (forget,
// mark_idle); room that other servers give back, at the next look.
void ServerCore::start_accept() {
  if (io_closed_ || accepting_) return;
  if (!has_room() && idle_head_ == nullptr) {
    if (!waiting_for_room_) {
      waiting_for_room_ = true;
      room_timer_.expires_after(kRoomLookInterval);
      room_timer_.async_wait([this](const error_code& ec) {
        waiting_for_room_ = false;
        if (!ec && !io_closed_) start_accept();
      });
    }
    return;
  }
  accepting_ = true;
  // The peer's address comes with the accept, sparing a call per connection.
  acceptor_.async_accept(accepted_peer_, [this](const error_code& ec, tcp::socket socket) {
    accepting_ = false;
    // Taken at once: the next accept, started below, writes the place again.
    const tcp::endpoint peer = accepted_peer_;
    on_accept(ec, std::move(socket), peer);
  });
}

void ServerCore::on_accept(const error_code& ec, tcp::socket socket, const tcp::endpoint& peer) {
  if (io_closed_) return;
  if (ec) {
    if (ec == net::error::connection_aborted || ec == net::error::interrupted ||
        ec == net::error::try_again) {
      start_accept();
      return;
    }
    // Out of descriptors: an idle connection makes room for the waiting one.
    if (close_longest_idle()) {
      start_accept();
      return;
    }
    // Nothing to give way, or out of memory: report once, then try again shortly.
    if (!accept_failing_) responder_->server_error(error_text(ec));
    accept_failing_ = true;
    accept_retry_timer_.expires_after(std::chrono::milliseconds(100));
    accept_retry_timer_.async_wait([this](const error_code& wait_ec) {
      if (!wait_ec && !io_closed_) start_accept();
    });
    return;
  }
  accept_failing_ = false;
  if (!has_room()) (void)close_longest_idle();
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto session = std::make_shared<Session>(*this, std::move(socket), peer, DescriptorHold::take(budget_, kind_));
  session->registry_index_ = sessions_.size();
  sessions_.push_back(session);
  report_connections();
  session->start();
  start_accept();
}

bool ServerCore::close_longest_idle() {
  if (idle_head_ == nullptr) return false;
  const auto keep = idle_head_->shared_from_this();
  keep->close();
  return true;
}

void ServerCore::forget(Session& session) {
  mark_busy(session);
  const std::size_t index = session.registry_index_;
  if (index >= sessions_.size() || sessions_[index].get() != &session) return;
  if (index + 1 != sessions_.size()) {
    sessions_[index] = std::move(sessions_.back());
    sessions_[index]->registry_index_ = index;
  }
  sessions_.pop_back();
  // Not while stopping: the registry is emptied at once then, and the
  // responder may be gone already.
  if (!io_closed_) report_connections();
  start_accept();
}

void ServerCore::report_connections() {
  try {
    responder_->connections_changed(sessions_.size(), clock_second());
  } catch (...) {
    // Out of memory where the count is kept: a count is lost, but the
    // accept or the close it came from goes on.
  }
}

void ServerCore::mark_idle(Session& session) {
  if (session.idle_) return;
  session.idle_ = true;
  session.idle_prev_ = idle_tail_;
  session.idle_next_ = nullptr;
  if (idle_tail_ != nullptr) {
    idle_tail_->idle_next_ = &session;
  } else {
    idle_head_ = &session;
  }
  idle_tail_ = &session;
  if (!accepting_) start_accept();
}

void ServerCore::mark_busy(Session& session) {
  if (!session.idle_) return;
  session.idle_ = false;
  (session.idle_prev_ ? session.idle_prev_->idle_next_ : idle_head_) = session.idle_next_;
  (session.idle_next_ ? session.idle_next_->idle_prev_ : idle_tail_) = session.idle_prev_;
  session.idle_prev_ = session.idle_next_ = nullptr;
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

std::int64_t ServerCore::clock_second() {
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::int64_t second = now.time_since_epoch().count();
  if (second != date_second_) {
    date_text_ = format_http_date(second);
    date_second_ = second;
  }
  return second;
}

void ServerCore::close_all() {
  io_closed_ = true;
  error_code ignored;
  acceptor_.close(ignored);
  sweep_timer_.cancel();
  accept_retry_timer_.cancel();
  room_timer_.cancel();
  const auto open = std::move(sessions_);
  sessions_.clear();
  for (const auto& session : open) session->reset();
}

}  // namespace http_detail

using http_detail::ServerCore;
using http_detail::error_code;
using http_detail::tcp;
namespace net = boost::asio;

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

HttpServer::~HttpServer() = default;

std::expected<std::shared_ptr<HttpServer>, ServerCreateError> HttpServer::create(
    std::string_view address, const ServerOptions& options) {
  const auto endpoint = parse_endpoint(address);
  if (!endpoint) return std::unexpected(ServerCreateError{"地址格式不正确", 0});
  auto core = std::make_shared<ServerCore>(options);
  if (auto error = core->listen(*endpoint)) return std::unexpected(std::move(*error));
  return std::shared_ptr<HttpServer>(new HttpServer(std::move(core)));
}

std::uint16_t HttpServer::port() const { return core_->port(); }

ServiceKind HttpServer::kind() const { return core_->kind(); }

DescriptorBudget& HttpServer::descriptor_budget() const { return core_->budget(); }

void HttpServer::run(RequestResponder& responder) { core_->run(responder); }

void HttpServer::stop() { core_->stop(); }

}  // namespace qlws
