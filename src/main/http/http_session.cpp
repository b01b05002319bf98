// One connection: reads a request, has the responder answer it on the spot,
// writes the answer (in-memory bytes in one gathered write, a file from disk
// to the socket, see file_body.cpp), then reads the next. Asio sends with
// MSG_NOSIGNAL on Linux, so a client that hangs up mid-answer never raises
// SIGPIPE.
#include <algorithm>
#include <charconv>
#include <span>

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include "main/http/http_server_core.hpp"

namespace qlws::http_detail {

using namespace http_limits;

namespace {

std::string_view status_line(unsigned status) {
  switch (status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 404: return "404 Not Found";
    case 405: return "405 Method Not Allowed";
    case 413: return "413 Content Too Large";
    case 431: return "431 Request Header Fields Too Large";
    case 500: return "500 Internal Server Error";
    case 503: return "503 Service Unavailable";
    default: return {};
  }
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

bool is_http_error(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category();
}

}  // namespace

PeerAddress peer_address_of(const tcp::endpoint& endpoint) {
  if (endpoint.port() == 0) return {};  // not known
  const auto address = endpoint.address();
  if (address.is_v4()) return PeerAddress::v4(address.to_v4().to_bytes(), endpoint.port());
  // An IPv4 client of a dual-stack listener comes as ::ffff:a.b.c.d, which is
  // how PeerAddress keeps IPv4 anyway: one client, one value.
  return PeerAddress::v6(address.to_v6().to_bytes(), endpoint.port());
}

void Session::start() {
  error_code ignored;
  socket_.non_blocking(true, ignored);  // file bodies are sent on the socket directly
  read_request();
}

void Session::read_request() {
  if (closed_) return;
  parser_.reset();
  parser_.emplace(request_);
  deadline_ = Clock::now() + (first_request_ ? kFirstRequestTimeLimit : kReadTimeLimit);
  core_.mark_idle(*this);
  bhttp::async_read(socket_, buffer_, *parser_,
                    [self = shared_from_this()](const error_code& ec, std::size_t) { self->on_read(ec); });
}

void Session::on_read(const error_code& ec) {
  if (closed_) return;
  core_.mark_busy(*this);
  if (ec) {
    if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
      refuse(431);
    } else if (is_http_error(ec) && ec != bhttp::error::end_of_stream &&
               ec != bhttp::error::partial_message && ec != bhttp::error::body_limit) {
      refuse(400);
    } else {
      // Client gone, time limit, or a body over the limit: nothing sensible to say.
      close();
    }
    return;
  }
  first_request_ = false;
  version_ = parser_->version();
  keep_alive_ = parser_->keep_alive();
  deadline_ = Clock::time_point::max();
  try {
    answer_ = core_.responder().answer({request_.method, request_.target, peer_, version_, keep_alive_,
                                        request_.referer, request_.user_agent, core_.clock_second()});
  } catch (...) {
    close();  // out of memory: this client goes, the others are served
    return;
  }
  start_answer();
}

// A request that cannot be parsed gets a bare status and the connection
// ends. The connection reads nothing after it, so a refusal is reported once.
void Session::refuse(unsigned status) {
  try {
    core_.responder().refused(status, peer_, core_.clock_second());
  } catch (...) {
    close();  // out of memory, as for an answer
    return;
  }
  answer_ = HttpAnswer{};
  answer_.status = status;
  answer_.head = true;
  keep_alive_ = false;
  version_ = 11;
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
  header_ += core_.date_text();  // of the second read for the request
  if (!answer_.content_type.empty()) {
    header_ += "\r\nContent-Type: ";
    header_ += answer_.content_type;
  }
  header_ += "\r\nContent-Length: ";
  append_number(header_, answer_.content_length);
  if (answer_.status == 405) header_ += "\r\nAllow: GET, HEAD";
  if (answer_.status == 503) header_ += "\r\nRetry-After: 10";
  if (close_after_) {
    header_ += "\r\nConnection: close";
  } else if (version_ == 10) {
    header_ += "\r\nConnection: keep-alive";
  }
  header_ += "\r\n\r\n";
  header_sent_ = 0;
  body_sent_ = 0;
  sent_since_deadline_ = 0;
  deadline_ = Clock::now() + kWriteTimeLimit;
  if (!answer_.head && std::holds_alternative<InputFile>(answer_.body) && answer_.content_length > 0) {
    send_file_body();
  } else {
    write_memory_body();
  }
}

// The header and an in-memory body in one gathered write. A lone connection
// writes on the non-blocking socket at once: an answer that fits its buffer,
// as nearly every one does, goes out and the next request is read without a
// turn of the event loop; the rest of a larger one is written as the socket
// drains. With other connections open, the write's completion takes its turn
// after theirs, by when the client's next request has usually arrived: read
// right after the answer, it would nearly always find nothing yet, a system
// call per request.
void Session::write_memory_body() {
  std::size_t count = 0;
  pieces_[count++] = net::buffer(header_);
  if (!answer_.head) {
    const std::string_view body = answer_.memory_bytes();
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(body.size(), answer_.content_length));
    if (size > 0) pieces_[count++] = net::buffer(body.data(), size);
  }
  const std::span pieces(pieces_.data(), count);
  if (core_.connection_count() > 1) {
    write_rest(pieces);
    return;
  }
  error_code ec;
  std::size_t sent = socket_.write_some(pieces, ec);
  if (ec == net::error::would_block || ec == net::error::try_again) {
    sent = 0;
  } else if (ec) {
    close();  // the client is gone; nothing to report
    return;
  }
  if (sent == net::buffer_size(pieces)) {
    finish_answer();
    return;
  }
  // Drops what went out: the first pieces whole, then the start of the next.
  std::size_t first = 0;
  while (sent >= pieces_[first].size()) sent -= pieces_[first++].size();
  pieces_[first] += sent;
  write_rest(std::span(pieces_.data() + first, count - first));
}

void Session::write_rest(std::span<const net::const_buffer> pieces) {
  net::async_write(socket_, pieces, [self = shared_from_this()](const error_code& ec, std::size_t) {
    if (self->closed_) return;
    if (ec) {
      self->close();  // the client is gone; nothing to report
      return;
    }
    self->finish_answer();
  });
}

void Session::finish_answer() {
  release_answer();
  deadline_ = Clock::time_point::max();
  if (close_after_) {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    close();
    return;
  }
  read_request();
}

void Session::release_answer() { answer_ = HttpAnswer{}; }

void Session::close() {
  if (closed_) return;
  closed_ = true;
  error_code ignored;
  // Its operations are cancelled before the socket closes: under Wine a
  // TransmitFile step that meets the client's reset is ended neither by the
  // reset nor by closing the socket, and the loop would then wait for it for
  // ever when the server stops. A cancelled operation completes at once.
  socket_.cancel(ignored);
  socket_.close(ignored);
  release_answer();
  descriptor_.release();
  core_.forget(*this);
}

void Session::reset() {
  if (closed_) return;
  error_code ignored;
  socket_.set_option(net::socket_base::linger(true, 0), ignored);
  close();
}

}  // namespace qlws::http_detail
