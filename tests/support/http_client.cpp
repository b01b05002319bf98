/*
 * Gives tests a blocking HTTP client over asynchronous sockets, plus helpers that occupy or find a
 * port. Connecting, sending and receiving all go through `Impl::run`, which drives the private
 * io_context for one operation and enforces the time limit. Received bytes collect in `pending`,
 * and the parsing steps take from its front only what they need, so bytes beyond one response stay
 * there for the next read.
 */
#include "support/http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "common/text/ascii.hpp"

namespace qlws::test {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_iequals(key, name)) return value;
  }
  return std::nullopt;
}

// Owns the connection and the bytes read ahead. The limit applies to each single operation, so a
// response that takes several reads may last longer than `time_limit` in total.
struct HttpClient::Impl {
  net::io_context io;
  tcp::socket socket{io};
  std::chrono::milliseconds time_limit;
  std::string pending;  // bytes received and not yet consumed
  bool open = false;
  bool eof = false;

  // Runs one asynchronous operation to completion or until the time limit.
  template <class Start>
  error_code run(Start start) {
    // Stays empty until the handler has run, which is how a timeout is told from a finished
    // operation.
    std::optional<error_code> result;
    start([&](const error_code& ec, std::size_t) { result = ec; });
    // An io_context that ran out of work stays stopped, and the next run would return at once
    // without this.
    io.restart();
    io.run_for(time_limit);
    if (!result) {
      error_code ignored;
      // Cancelled first: under Wine a send still waiting on its peer is
      // ended neither by the peer's reset nor by closing the socket.
      socket.cancel(ignored);
      socket.close(ignored);
      // The cancelled operation's handler still refers to `result` and the caller's buffers on the
      // stack, so it has to run before this function returns.
      io.restart();
      io.run();
      open = false;
      return net::error::timed_out;
    }
    return *result;
  }

  // Reads more bytes into `pending`; false at the end of the stream or on error.
  bool fill() {
    // After an error, a timeout included, `eof` is set and later calls return without touching the
    // socket.
    if (!open || eof) return false;
    char buffer[64 * 1024];
    std::size_t got = 0;
    const error_code ec = run([&](auto handler) {
      // Wraps the handler to keep the byte count, which `run` itself drops.
      socket.async_read_some(net::buffer(buffer), [&, handler](const error_code& e, std::size_t n) mutable {
        got = n;
        handler(e, n);
      });
    });
    pending.append(buffer, got);
    if (ec) {
      eof = true;
      // Bytes that came along with the error are already in `pending`, so the caller gets to look
      // at them once more before the next call reports the end.
      return got > 0;
    }
    return true;
  }

  // On failure the bytes that did arrive stay in `pending`.
  bool need(std::size_t count) {
    while (pending.size() < count) {
      if (!fill()) return false;
    }
    return true;
  }

  // Returns the line without its break and consumes both. An empty string is therefore an empty
  // line, while nullopt means the stream ended before a break came.
  std::optional<std::string> take_line() {
    for (;;) {
      const std::size_t end = pending.find("\r\n");
      if (end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return line;
      }
      if (!fill()) return std::nullopt;
    }
  }
};

HttpClient::HttpClient(std::uint16_t port, std::chrono::milliseconds time_limit, int receive_buffer,
                       std::string_view from)
    : impl_(std::make_unique<Impl>()) {
  impl_->time_limit = time_limit;
  const tcp::endpoint endpoint(net::ip::address_v4::loopback(), port);
  // Options and a local address need an open socket; otherwise async_connect opens it by itself.
  if (receive_buffer > 0 || !from.empty()) {
    error_code ignored;
    impl_->socket.open(tcp::v4(), ignored);
    // Set before connecting, so that the window offered stays that small.
    if (receive_buffer > 0) impl_->socket.set_option(net::socket_base::receive_buffer_size(receive_buffer), ignored);
    if (!from.empty()) {
      error_code bad;
      const auto address = net::ip::make_address_v4(std::string(from), bad);
      // An unparsable `from` leaves `open` false, so `connected()` and `send()` report false.
      if (bad) return;  // not connected
      impl_->socket.bind(tcp::endpoint(address, 0), ignored);
    }
  }
  const error_code ec = impl_->run([&](auto handler) {
    impl_->socket.async_connect(endpoint, [handler](const error_code& e) mutable { handler(e, 0); });
  });
  impl_->open = !ec;
}

HttpClient::~HttpClient() { close(); }

bool HttpClient::connected() const { return impl_->open; }

bool HttpClient::send(std::string_view bytes) {
  if (!impl_->open) return false;
  const error_code ec = impl_->run([&](auto handler) {
    // The bytes are not copied; they only have to outlive this call, because `run` waits for the
    // handler even after a timeout.
    net::async_write(impl_->socket, net::buffer(bytes.data(), bytes.size()), handler);
  });
  return !ec;
}

// Picks the body's framing in order: none for HEAD, then chunked, then Content-Length, and
// otherwise everything up to the end of the stream.
std::optional<HttpResponse> HttpClient::read_response(bool head_request) {
  HttpResponse response;
  const auto status_line = impl_->take_line();
  if (!status_line) return std::nullopt;
  const std::size_t space = status_line->find(' ');
  if (space == std::string::npos) return std::nullopt;
  response.version = status_line->substr(0, space);
  // For "HTTP/1.1 200 OK" the space is at index 8, and atoi reads "200" from index 9 and stops at
  // the next space.
  response.status = std::atoi(status_line->c_str() + space + 1);
  for (;;) {
    const auto line = impl_->take_line();
    if (!line) return std::nullopt;
    if (line->empty()) break;
    const std::size_t colon = line->find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::string value = line->substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    response.headers.emplace_back(line->substr(0, colon), std::move(value));
  }
  if (head_request) return response;

  const auto encoding = response.header("Transfer-Encoding");
  if (encoding && ascii_lowered(*encoding).find("chunked") != std::string::npos) {
    response.chunked = true;
    for (;;) {
      const auto size_line = impl_->take_line();
      if (!size_line) return std::nullopt;
      // The size is hexadecimal, and stoul stops at the first other character, so a chunk
      // extension is ignored. "1a" means 26 bytes of data: 28 are awaited and erased with the line
      // break, and 26 are appended.
      const std::size_t size = std::stoul(*size_line, nullptr, 16);
      if (!impl_->need(size + 2)) return std::nullopt;
      response.body.append(impl_->pending, 0, size);
      impl_->pending.erase(0, size + 2);
      // Checked after the erase, so that the empty line behind the last chunk is consumed too.
      if (size == 0) break;
    }
    return response;
  }
  if (const auto length = response.header("Content-Length")) {
    const std::size_t size = std::stoull(*length);
    if (!impl_->need(size)) return std::nullopt;
    response.body = impl_->pending.substr(0, size);
    impl_->pending.erase(0, size);
    return response;
  }
  // With no length announced, the body is whatever arrives until `fill` gives up.
  while (impl_->fill()) {
  }
  response.body = std::move(impl_->pending);
  impl_->pending.clear();
  return response;
}

std::optional<std::string> HttpClient::read_bytes(std::size_t count) {
  if (!impl_->need(count)) return std::nullopt;
  std::string bytes = impl_->pending.substr(0, count);
  impl_->pending.erase(0, count);
  return bytes;
}

std::size_t HttpClient::read_until_closed() {
  std::size_t count = impl_->pending.size();
  // Emptied after each read, so an answer of many megabytes is counted without being held in
  // memory.
  impl_->pending.clear();
  while (impl_->fill()) {
    count += impl_->pending.size();
    impl_->pending.clear();
  }
  return count;
}

// Bytes still unread mean the answer is false. A wait that times out also closes the socket
// through `run`, so the client cannot be used for another request afterwards.
bool HttpClient::wait_closed() {
  if (!impl_->pending.empty()) return false;
  if (impl_->eof) return true;  // already seen
  if (!impl_->open) return false;
  char byte = 0;
  const error_code ec = impl_->run([&](auto handler) {
    impl_->socket.async_read_some(net::buffer(&byte, 1), handler);
  });
  if (ec == net::error::timed_out) return false;
  if (!ec) {
    // The server sent data instead of closing; the byte is put back for the next read.
    impl_->pending.push_back(byte);
    return false;
  }
  impl_->eof = true;
  return true;
}

void HttpClient::close() {
  if (!impl_) return;
  error_code ignored;
  impl_->socket.close(ignored);
  impl_->open = false;
}

HttpResponse http_get(std::uint16_t port, std::string_view target) {
  HttpClient client(port);
  std::string request = "GET ";
  request += target;
  request += " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  if (!client.send(request)) return {};
  auto response = client.read_response();
  return response ? std::move(*response) : HttpResponse{};
}

struct PortHolder::Impl {
  net::io_context io;
  tcp::acceptor acceptor{io};
};

// Uses the throwing Asio calls, so a failure surfaces as an exception. Port 0 lets the system
// choose, and the real number is known only after the bind. Nothing accepts the connections that
// arrive.
PortHolder::PortHolder(bool reuse_address) : impl_(std::make_unique<Impl>()) {
  auto& acceptor = impl_->acceptor;
  acceptor.open(tcp::v4());
  acceptor.set_option(net::socket_base::reuse_address(reuse_address));
  acceptor.bind(tcp::endpoint(net::ip::address_v4::any(), 0));
  acceptor.listen();
  port_ = acceptor.local_endpoint().port();
}

PortHolder::~PortHolder() = default;

// The acceptor closes on return, so another process may take the port before the caller binds it.
std::uint16_t free_port() {
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::address_v4::any(), 0), false);
  return acceptor.local_endpoint().port();
}

}  // namespace qlws::test
