// A file body on Linux: the header goes out with MSG_MORE and the file's
// bytes follow with sendfile, straight from the page cache to the socket.
// When the socket takes nothing more the session waits until it can write.
#include <sys/socket.h>

#include <cerrno>

#include <boost/asio/post.hpp>

#include "main/http/http_server_core.hpp"
#include "platform/file_transfer.hpp"

namespace qlws::http_detail {

using namespace http_limits;

namespace {

// Bytes sent in one turn before other connections get theirs.
constexpr std::uint64_t kTurnBytes = 1024 * 1024;

}  // namespace

void Session::send_file_body() {
  const int fd = socket_.native_handle();
  const auto& file = std::get<InputFile>(answer_.body);
  std::uint64_t turn = 0;
  for (;;) {
    std::size_t sent = 0;
    bool would_block = false;
    if (header_sent_ < header_.size()) {
      const ssize_t n = ::send(fd, header_.data() + header_sent_, header_.size() - header_sent_,
                               MSG_NOSIGNAL | MSG_MORE);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        would_block = true;
      } else if (n < 0) {
        close();  // the client is gone
        return;
      } else {
        header_sent_ += static_cast<std::uint64_t>(n);
      }
    } else if (body_sent_ < answer_.content_length) {
      const std::uint64_t remaining = answer_.content_length - body_sent_;
      const auto result =
          send_file_bytes(fd, file, body_sent_, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kWritePiece)));
      // An error, or a file that shrank: the promised length cannot be kept.
      if (result.error != 0 || (!result.would_block && result.sent == 0)) {
        close();
        return;
      }
      would_block = result.would_block;
      sent = result.sent;
      body_sent_ += sent;
    } else {
      finish_answer();
      return;
    }
    // A reader that keeps taking pieces keeps its time; one that stops is dropped.
    sent_since_deadline_ += sent;
    if (sent_since_deadline_ >= kWritePiece) {
      sent_since_deadline_ = 0;
      deadline_ = Clock::now() + kWriteTimeLimit;
    }
    if (would_block) {
      socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const error_code& ec) {
        if (self->closed_) return;
        if (ec) {
          self->close();
          return;
        }
        self->send_file_body();
      });
      return;
    }
    turn += sent;
    if (turn >= kTurnBytes) {
      net::post(core_.io(), [self = shared_from_this()] {
        if (!self->closed_) self->send_file_body();
      });
      return;
    }
  }
}

}  // namespace qlws::http_detail
