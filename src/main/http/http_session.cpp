// One connection: reads a request, hands it to the serving thread, writes
// its answer in pieces (a file piece by piece from disk), then reads the next.
// Asio sends with MSG_NOSIGNAL on Linux, so a client that hangs up
// mid-answer never raises SIGPIPE.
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
    default: return {};
  }
}

void append_number(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

std::string client_text(const tcp::endpoint& peer) {
  if (peer.port() == 0) return {};  // not known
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

void Session::start() {
  client_ = client_text(peer_);
  read_request();
}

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

}  // namespace qlws::http_detail
