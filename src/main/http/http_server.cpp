// The server's I/O side: one io_context on one thread per server, a session
// per connection that reads one request, waits for its answer and writes it
// before reading the next, and the queues between the I/O thread and the
// serving thread. Asio sends with MSG_NOSIGNAL on Linux, so a client that
// hangs up mid-answer never raises SIGPIPE.
#include "main/http/http_server.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include "main/http/http_date.hpp"
#include "main/http/http_limits.hpp"
#include "main/product.hpp"
#include "platform/os_error.hpp"
#include "platform/socket_setup.hpp"

namespace qlws {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;
using namespace http_limits;

namespace http_detail {

using Clock = std::chrono::steady_clock;

namespace {

std::string error_text(const error_code& ec) {
  if (ec.category() == boost::system::system_category()) return os_error_text(ec.value());
  return ec.message();
}

std::string_view status_line(unsigned status) {
  switch (status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 413: return "413 Content Too Large";
    case 431: return "431 Request Header Fields Too Large";
    case 500: return "500 Internal Server Error";
    default: return {};
  }
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string client_text(const tcp::socket& socket) {
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return {};
  std::string text;
  if (peer.address().is_v6()) {
    text = "[" + peer.address().to_string() + "]";
  } else {
    text = peer.address().to_string();
  }
  text += ':';
  append_number(text, peer.port());
  return text;
}

bool is_http_error(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category();
}

}  // namespace

// Parses one request: keeps the request line, counts header fields and
// throws the body away as it arrives.
class RequestParser final : public bhttp::basic_parser<true> {
 public:
  RequestParser(std::string& method, std::string& target) : method_(method), target_(target) {
    header_limit(kMaxHeaderBytes);
    body_limit(kMaxRequestBody);
  }
  unsigned version() const { return version_; }

 private:
  using text = beast::string_view;
  void on_request_impl(bhttp::verb, text method, text target, int version, error_code&) override {
    method_.assign(method.data(), method.size());
    target_.assign(target.data(), target.size());
    version_ = static_cast<unsigned>(version);
  }
  void on_response_impl(int, text, int, error_code&) override {}
  void on_field_impl(bhttp::field, text, text, error_code& ec) override {
    if (++fields_ > kMaxHeaderCount) ec = bhttp::error::header_limit;
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(text body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, text, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, text body, error_code&) override { return body.size(); }
  void on_finish_impl(error_code&) override {}

  std::string& method_;
  std::string& target_;
  unsigned version_ = 11;
  std::size_t fields_ = 0;
};

class ServerCore;

// One connection. Lives on the I/O thread; the serving thread only reads the
// request fields while the session waits for its answer.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(ServerCore& core, tcp::socket socket) : core_(core), socket_(std::move(socket)) {
    buffer_.max_size(kMaxHeaderBytes + 64 * 1024);
  }

  void start() {
    client_ = client_text(socket_);
    read_request();
  }
  void take_answer(HttpAnswer&& answer, std::uint64_t counted_bytes);
  void close();
  bool expired(Clock::time_point now) const { return deadline_ < now; }

  // The request waiting for its answer (stable until take_answer).
  std::string method_;
  std::string target_;
  std::string client_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  std::size_t registry_index_ = 0;

 private:
  void read_request();
  void on_read(const error_code& ec);
  void refuse(unsigned status);
  void start_answer();
  void write_next_piece();
  void finish_answer();
  void release_answer();

  ServerCore& core_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  HttpAnswer answer_;
  std::uint64_t counted_bytes_ = 0;
  std::string header_;               // reused for every answer
  bool header_pending_ = false;
  std::uint64_t body_sent_ = 0;
  std::unique_ptr<char[]> piece_;    // file pieces on their way out
  std::array<net::const_buffer, 2> pieces_;  // what the current write sends
  bool close_after_ = false;
  bool closed_ = false;
  Clock::time_point deadline_ = Clock::time_point::max();
};

class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  ServerCore() : work_(net::make_work_guard(io_)) {}
  ~ServerCore() { shutdown(); }

  std::optional<ServerCreateError> listen(const tcp::endpoint& endpoint);
  void run();
  void shutdown();

  std::optional<std::string> receive(std::chrono::milliseconds timeout,
                                     std::vector<PendingRequest>& out);
  void unblock();
  void submit(std::shared_ptr<Session> session, HttpAnswer&& answer);
  std::uint64_t buffered_bytes() const { return buffered_.load(std::memory_order_relaxed); }
  std::uint16_t port() const { return port_; }

  // I/O thread only.
  void enqueue(std::shared_ptr<Session> session);
  void forget(Session& session);
  void release_bytes(std::uint64_t bytes) { buffered_.fetch_sub(bytes, std::memory_order_relaxed); }
  std::string_view date_now();
  const std::string& server_name() const { return server_name_; }

 private:
  struct Outgoing {
    std::shared_ptr<Session> session;
    HttpAnswer answer;
    std::uint64_t counted_bytes = 0;
  };

  void start_accept();
  void on_accept(const error_code& ec, tcp::socket socket);
  void start_sweep();
  void flush_outbox();
  void close_all();
  void report_error(std::string text);

  // Declared first so that it is destroyed last: sockets and timers below
  // need it while they are destroyed.
  net::io_context io_{1};
  net::executor_work_guard<net::io_context::executor_type> work_;
  tcp::acceptor acceptor_{io_};
  net::steady_timer sweep_timer_{io_};
  net::steady_timer accept_retry_timer_{io_};
  std::thread thread_;
  std::mutex join_mutex_;
  std::uint16_t port_ = 0;
  const std::string server_name_ = user_agent();

  // I/O thread state.
  std::vector<std::shared_ptr<Session>> sessions_;
  std::vector<Outgoing> outbox_taken_;
  bool accept_paused_ = false;
  bool accept_failing_ = false;
  bool io_closed_ = false;
  std::int64_t date_second_ = -1;
  std::string date_text_;

  // Shared with the serving thread, under mutex_.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::shared_ptr<Session>> incoming_;
  std::vector<Outgoing> outbox_;
  std::deque<std::string> errors_;
  bool wake_pending_ = false;
  bool stopped_ = false;
  std::atomic<std::uint64_t> buffered_{0};
};

// ------------------------------------------------------------------ Session

void Session::read_request() {
  if (closed_) return;
  parser_.reset();
  parser_.emplace(method_, target_);
  deadline_ = Clock::now() + kReadTimeLimit;
  bhttp::async_read(socket_, buffer_, *parser_,
                    [self = shared_from_this()](const error_code& ec, std::size_t) { self->on_read(ec); });
}

void Session::on_read(const error_code& ec) {
  if (closed_) return;
  if (!ec) {
    version_ = parser_->version();
    keep_alive_ = parser_->keep_alive();
    deadline_ = Clock::time_point::max();  // the serving thread is ours: no limit
    core_.enqueue(shared_from_this());
    return;
  }
  if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
    refuse(431);
  } else if (is_http_error(ec) && ec != bhttp::error::end_of_stream &&
             ec != bhttp::error::partial_message && ec != bhttp::error::body_limit) {
    refuse(400);
  } else {
    // Client gone, time limit, or a body over the limit: nothing sensible to say.
    close();
  }
}

// A request that cannot be parsed gets a bare status and the connection ends.
void Session::refuse(unsigned status) {
  answer_ = HttpAnswer{};
  answer_.status = status;
  answer_.head = true;
  keep_alive_ = false;
  version_ = 11;
  start_answer();
}

void Session::take_answer(HttpAnswer&& answer, std::uint64_t counted_bytes) {
  answer_ = std::move(answer);
  counted_bytes_ = counted_bytes;
  if (closed_) {
    release_answer();
    return;
  }
  start_answer();
}

void Session::start_answer() {
  close_after_ = !keep_alive_;
  header_.clear();
  header_ += "HTTP/1.1 ";
  header_ += status_line(answer_.status);
  header_ += "\r\nServer: ";
  header_ += core_.server_name();
  header_ += "\r\nDate: ";
  header_ += core_.date_now();
  if (!answer_.content_type.empty()) {
    header_ += "\r\nContent-Type: ";
    header_ += answer_.content_type;
  }
  header_ += "\r\nContent-Length: ";
  append_number(header_, answer_.content_length);
  if (answer_.status == 405) header_ += "\r\nAllow: GET, HEAD";
  if (close_after_) {
    header_ += "\r\nConnection: close";
  } else if (version_ == 10) {
    header_ += "\r\nConnection: keep-alive";
  }
  header_ += "\r\n\r\n";
  header_pending_ = true;
  body_sent_ = 0;
  write_next_piece();
}

void Session::write_next_piece() {
  auto& pieces = pieces_;  // a member: the write keeps referring to it until it completes
  std::size_t count = 0;
  if (header_pending_) pieces[count++] = net::buffer(header_);

  const std::uint64_t remaining = answer_.head ? 0 : answer_.content_length - body_sent_;
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kWritePiece));
  if (size > 0) {
    if (auto* bytes = std::get_if<std::string>(&answer_.body)) {
      pieces[count++] = net::buffer(bytes->data() + body_sent_, size);
    } else if (auto* view = std::get_if<std::string_view>(&answer_.body)) {
      pieces[count++] = net::buffer(view->data() + body_sent_, size);
    } else {
      auto& file = std::get<InputFile>(answer_.body);
      if (!piece_) piece_ = std::make_unique<char[]>(kWritePiece);
      std::size_t filled = 0;
      while (filled < size) {
        const auto got = file.read(piece_.get() + filled, size - filled);
        // A read error or a file that shrank: the promised length cannot be kept.
        if (!got || *got == 0) {
          close();
          return;
        }
        filled += *got;
      }
      pieces[count++] = net::buffer(piece_.get(), size);
    }
  }
  if (count == 0) {
    finish_answer();
    return;
  }
  header_pending_ = false;
  body_sent_ += size;
  deadline_ = Clock::now() + kWriteTimeLimit;
  net::async_write(socket_, std::span(pieces.data(), count),
                   [self = shared_from_this()](const error_code& ec, std::size_t) {
                     if (self->closed_) return;
                     if (ec) {
                       self->close();  // the client is gone; nothing to report
                       return;
                     }
                     self->write_next_piece();
                   });
}

void Session::finish_answer() {
  release_answer();
  piece_.reset();
  deadline_ = Clock::time_point::max();
  if (close_after_) {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    close();
    return;
  }
  read_request();
}

void Session::release_answer() {
  core_.release_bytes(counted_bytes_);
  counted_bytes_ = 0;
  answer_ = HttpAnswer{};
}

void Session::close() {
  if (closed_) return;
  closed_ = true;
  error_code ignored;
  socket_.close(ignored);
  release_answer();
  piece_.reset();
  core_.forget(*this);
}

// --------------------------------------------------------------- ServerCore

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
  acceptor_.async_accept([this](const error_code& ec, tcp::socket socket) {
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
  auto session = std::make_shared<Session>(*this, std::move(socket));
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
