/*
 * Answers HTTP/1.1 on a loopback port for tests, by path from a table of handlers, and keeps a
 * copy of each request it has parsed. One thread runs the io_context and with it the accepting,
 * the sessions and the handlers; test threads set routes and read requests under the shared mutex.
 * A session reads a request, gets its answer from Impl::respond, then parks, waits or sends, and
 * reads again if the connection stays open. The destructor posts close_all to that thread and
 * joins it.
 */
#include "support/fake_http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <map>
#include <mutex>
#include <thread>

#include "common/text/ascii.hpp"

namespace qlws::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Impl keeps pointers to sessions, and the session's inline methods need a complete Impl, so only
// the name comes first.
class Session;

// Raw bytes of an answer whose body stops after `cut` bytes of the announced length.
std::string cut_answer(const FakeResponse& r) {
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " Fake\r\n";
  // Announces the full length: a body "hello" cut after 2 promises 5 bytes and delivers "he", so
  // the client sees the connection end too early.
  out += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
  for (const auto& [name, value] : r.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  out += r.body.substr(0, *r.cut_after);
  return out;
}

}  // namespace

struct FakeHttpServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mutex;  // guards the members below
  std::map<std::string, Handler, std::less<>> routes;
  std::vector<ReceivedRequest> received;
  // Weak, so that a session ends with its last pending operation, whose handler owns it.
  std::vector<std::weak_ptr<Session>> sessions;
  // Owned here because no pending operation holds them: otherwise the socket would close and the
  // client would see an end instead of silence.
  std::vector<std::shared_ptr<Session>> parked;  // connections never answered

  FakeResponse respond(const ReceivedRequest& request) {
    // Copied under the lock but called after it, so a handler may itself call requests() or
    // handle(), which take the same mutex. It runs on the server's thread, so a slow one holds up
    // the other connections.
    Handler handler;
    {
      std::lock_guard lock(mutex);
      received.push_back(request);
      const std::string_view target = request.target;
      // "/a?x=1" is looked up as "/a"; the recorded target keeps its query.
      const auto found = routes.find(target.substr(0, target.find('?')));
      if (found != routes.end()) handler = found->second;
    }
    if (!handler) return FakeResponse{404, "not found"};
    return handler(request);
  }

  void accept();
  void close_all();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, FakeHttpServer::Impl& server)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(server) {}

  void read() {
    // A parser takes one message only, so each request gets a new one; buffer_ stays, as it may
    // already hold bytes of the next request.
    parser_.emplace();
    parser_->body_limit(64 * 1024 * 1024);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (!ec) self->on_request();
                     });
  }

  void close() {
    beast::error_code ignored;
    timer_.cancel();
    // Its operations are cancelled before the socket closes: under Wine a
    // send that waits on a client that reads no more is not ended by closing
    // the socket, nor always by the client's reset (a client that refused an
    // answer too long to take, say), and destruction, which waits for every
    // operation to end, would then wait for ever.
    socket_.cancel(ignored);
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

 private:
  void on_request() {
    const auto& req = parser_->get();
    ReceivedRequest received{std::string(req.method_string()), std::string(req.target()), {},
                             req.body()};
    for (const auto& field : req) {
      received.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    const bool keep_alive = req.keep_alive();
    FakeResponse response = server_.respond(received);
    // never_answer wins over delay, and hold_while is first asked once the delay is over.
    if (response.never_answer) {
      std::lock_guard lock(server_.mutex);
      server_.parked.push_back(shared_from_this());
      return;
    }
    if (response.delay.count() > 0) {
      timer_.expires_after(response.delay);
      timer_.async_wait([self = shared_from_this(), response, keep_alive](beast::error_code ec) {
        if (!ec) self->send_when_released(response, keep_alive);
      });
      return;
    }
    send_when_released(response, keep_alive);
  }

  // Polls hold_while every 2 ms by timer instead of blocking, so other connections are served
  // meanwhile. Each wait captures its own copy of the answer, since r need not outlive the call.
  void send_when_released(const FakeResponse& r, bool keep_alive) {
    if (!r.hold_while || !r.hold_while()) {
      send(r, keep_alive);
      return;
    }
    timer_.expires_after(std::chrono::milliseconds(2));
    timer_.async_wait([self = shared_from_this(), r, keep_alive](beast::error_code ec) {
      if (!ec) self->send_when_released(r, keep_alive);
    });
  }

  void send(const FakeResponse& r, bool keep_alive) {
    if (r.endless) {
      std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Fake\r\nConnection: close\r\n";
      for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
      // Doubled to at least 64 KiB, so a small body needs fewer writes: "x" doubles 16 times to
      // 65536 bytes.
      auto block = std::make_shared<std::string>(r.body.empty() ? std::string("x") : r.body);
      while (block->size() < 64 * 1024) *block += *block;
      write_endless(std::make_shared<std::string>(head + "\r\n"), block, FakeResponse::kEndlessBytes);
      return;
    }
    if (r.cut_after) {
      auto bytes = std::make_shared<std::string>(cut_answer(r));
      asio::async_write(socket_, asio::buffer(*bytes),
                        [self = shared_from_this(), bytes](beast::error_code, std::size_t) {
                          self->close();
                        });
      return;
    }
    // Shared with the completion handler, because the write refers to the message until it ends.
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), 11);
    for (const auto& [name, value] : r.headers) res->insert(name, value);
    res->body() = r.body;
    res->keep_alive(keep_alive);
    // Sets Content-Length from the body, so it must follow the body's assignment.
    res->prepare_payload();
    http::async_write(socket_, *res,
                      [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (res->keep_alive()) {
                          self->read();
                        } else {
                          self->close();
                        }
                      });
  }

  // Writes `bytes`, then `block` again and again until a write fails or
  // `left` bytes are written.
  void write_endless(std::shared_ptr<std::string> bytes, std::shared_ptr<std::string> block, std::size_t left) {
    asio::async_write(socket_, asio::buffer(*bytes),
                      [self = shared_from_this(), bytes, block, left](beast::error_code ec, std::size_t sent) {
                        // Tested before the subtraction, so left cannot wrap below zero. Blocks go
                        // out whole: with 100000 left, a 65536-byte block is sent twice, 131072
                        // bytes in all.
                        if (ec || sent >= left) {
                          self->close();
                          return;
                        }
                        self->write_endless(block, block, left - sent);
                      });
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  FakeHttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void FakeHttpServer::Impl::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // the acceptor was closed
    auto session = std::make_shared<Session>(std::move(socket), *this);
    {
      std::lock_guard lock(mutex);
      std::erase_if(sessions, [](const auto& s) { return s.expired(); });
      sessions.push_back(session);
    }
    session->read();
    accept();
  });
}

// Runs on the server's thread: after it, no handler is left waiting, so run() returns.
void FakeHttpServer::Impl::close_all() {
  beast::error_code ignored;
  acceptor.close(ignored);
  // Strong references keep parked sessions alive past the clear below, so they are closed like the
  // others.
  std::vector<std::shared_ptr<Session>> live;
  {
    std::lock_guard lock(mutex);
    for (const auto& weak : sessions) {
      if (auto s = weak.lock()) live.push_back(std::move(s));
    }
    parked.clear();
  }
  for (const auto& s : live) s->close();
}

FakeHttpServer::FakeHttpServer() : impl_(std::make_unique<Impl>()) {
  // Port 0 lets the system pick a free port, which is read back after the bind.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  // Queued before the thread starts, since run() returns at once when it has no work.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

FakeHttpServer::~FakeHttpServer() {
  asio::post(impl_->io, [impl = impl_.get()] { impl->close_all(); });
  impl_->thread.join();
}

std::uint16_t FakeHttpServer::port() const { return impl_->port; }

std::string FakeHttpServer::url(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(port()) + std::string(target);
}

void FakeHttpServer::answer(std::string path, FakeResponse response) {
  handle(std::move(path), [response](const ReceivedRequest&) { return response; });
}

void FakeHttpServer::handle(std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // Replaces an earlier handler of the path; a request that already copied the old one still gets
  // its answer.
  impl_->routes[std::move(path)] = std::move(handler);
}

std::vector<ReceivedRequest> FakeHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::uint16_t unused_loopback_port() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  // The port is given back when probe closes on return, so nothing reserves it for the caller.
  return probe.local_endpoint().port();
}

FakeResponse redirect_to(std::string location, int status) {
  FakeResponse r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    // The first match wins, with ASCII case ignored: "location" finds "Location". An absent field
    // gives nullopt, an empty one an empty string.
    if (ascii_iequals(n, name)) return v;
  }
  return std::nullopt;
}

}  // namespace qlws::test
