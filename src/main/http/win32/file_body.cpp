// A file body on Windows: TransmitFile sends the header and the file's bytes
// piece by piece from the system cache, each piece an overlapped operation
// whose completion comes through the server's event loop.
#include <algorithm>

#include <boost/asio/windows/overlapped_ptr.hpp>

#include "main/http/http_server_core.hpp"
#include "platform/file_transfer.hpp"

namespace qlws::http_detail {

using namespace http_limits;

void Session::send_file_body() {
  if (body_sent_ >= answer_.content_length) {
    finish_answer();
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

}  // namespace qlws::http_detail
