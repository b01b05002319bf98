// A file body on Windows: TransmitFile sends the header and the file's bytes
// piece by piece from the system cache, each piece an overlapped operation
// whose completion comes through the server's event loop. Client editions of
// Windows run two TransmitFile operations at once on the whole system and
// queue the rest, so there a client that stops reading would hold up every
// other file body: there the pieces are read into the connection's buffer and
// written instead.
#include <algorithm>
#include <span>

#include <boost/asio/windows/overlapped_ptr.hpp>
#include <boost/asio/write.hpp>

#include "main/http/http_server_core.hpp"
#include "platform/file_transfer.hpp"

namespace qlws::http_detail {

using namespace http_limits;

void Session::send_file_body() {
  if (body_sent_ >= answer_.content_length) {
    finish_answer();
    return;
  }
  if (core_.copy_file_bodies()) {
    copy_file_piece();
    return;
  }
  const auto& file = std::get<InputFile>(answer_.body);
  const auto count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(answer_.content_length - body_sent_, kWritePiece));
  const std::string_view head =
      header_sent_ < header_.size() ? std::string_view(header_).substr(header_sent_) : std::string_view();
  net::windows::overlapped_ptr operation(
      socket_.get_executor(),
      [self = shared_from_this(), expected = head.size() + count, head_size = head.size(), count](
          const error_code& ec, std::size_t bytes) {
        if (self->closed_) return;
        // An error, or a file that shrank: the promised length cannot be kept.
        if (ec || bytes < expected) {
          self->close();
          return;
        }
        self->header_sent_ += head_size;
        self->body_sent_ += count;
        self->send_file_body();
      });
  deadline_ = Clock::now() + kWriteTimeLimit;
  const int error = start_transmit_file(static_cast<std::uintptr_t>(socket_.native_handle()), file, body_sent_,
                                        count, head, operation.get());
  if (error != 0) {
    operation.complete(error_code(error, net::error::get_system_category()), 0);
  } else {
    operation.release();
  }
}

void Session::copy_file_piece() {
  auto& file = std::get<InputFile>(answer_.body);
  if (copy_buffer_.empty()) copy_buffer_.resize(kCopyPiece);
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(answer_.content_length - body_sent_, kCopyPiece));
  const auto got = file.read(copy_buffer_.data(), want);
  // An error, or a file that shrank: the promised length cannot be kept.
  if (!got || *got == 0) {
    close();
    return;
  }
  std::size_t count = 0;
  const std::size_t head_size = header_.size() - static_cast<std::size_t>(header_sent_);
  if (head_size > 0) pieces_[count++] = net::buffer(header_.data() + header_sent_, head_size);
  pieces_[count++] = net::buffer(copy_buffer_.data(), *got);
  deadline_ = Clock::now() + kWriteTimeLimit;
  net::async_write(socket_, std::span(pieces_.data(), count),
                   [self = shared_from_this(), head_size, body = *got](const error_code& ec, std::size_t) {
                     if (self->closed_) return;
                     if (ec) {
                       self->close();  // the client is gone; nothing to report
                       return;
                     }
                     self->header_sent_ += head_size;
                     self->body_sent_ += body;
                     self->send_file_body();
                   });
}

}  // namespace qlws::http_detail
