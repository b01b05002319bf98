/*
 * Sends file bytes to a socket with sendfile(2), telling bytes sent, a full socket and an error
 * apart. The transmit call is a stub that returns ENOSYS.
 */
#include "platform/file_transfer.hpp"

#include <signal.h>
#include <sys/sendfile.h>

#include <cerrno>

namespace qlws {

// With SIGPIPE blocked on the sending thread, a connection closed by the peer shows up as EPIPE
// instead of ending the process.
void hold_broken_pipe_signals_on_this_thread() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

FileSendResult send_file_bytes(std::intptr_t socket, const InputFile& file, std::uint64_t offset,
                               std::size_t count) {
  off_t position = static_cast<off_t>(offset);
  for (;;) {
    // sendfile reads at `position` and leaves the descriptor's own offset alone. It may send less
    // than `count`.
    const ssize_t n = ::sendfile(static_cast<int>(socket), static_cast<int>(file.native_handle()), &position, count);
    if (n >= 0) return {static_cast<std::size_t>(n), false, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {0, true, 0};
    return {0, false, errno};
  }
}

bool transmit_file_runs_unqueued() { return true; }

int start_transmit_file(std::uintptr_t, const InputFile&, std::uint64_t, std::uint32_t, std::string_view, void*) {
  return ENOSYS;  // Windows only
}

}  // namespace qlws
