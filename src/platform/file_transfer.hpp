// Sending a file's bytes to a socket without copying them through the
// program: sendfile on Linux, TransmitFile on Windows. The socket code that
// waits for the socket to take more lives with the HTTP server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input_file.hpp"

namespace qlws {

struct FileSendResult {
  std::size_t sent = 0;      // bytes the socket took
  bool would_block = false;  // the socket takes nothing more for now
  int error = 0;             // a native error code; 0 when none
};

// Linux: sendfile raises SIGPIPE when the client has gone (it has no
// MSG_NOSIGNAL); a thread that sends files calls this once, and the signal
// then stays pending on that thread instead of ending the process. Nothing
// elsewhere.
void hold_broken_pipe_signals_on_this_thread();

// Linux: sends up to `count` bytes of `file` from `offset` on the
// non-blocking socket, without moving the file's position. Sent 0 without
// an error means the file ended early.
FileSendResult send_file_bytes(std::intptr_t socket, const InputFile& file, std::uint64_t offset,
                               std::size_t count);

// Windows: false on client editions, which run two TransmitFile operations
// at once on the whole system and queue the rest behind them. True elsewhere.
bool transmit_file_runs_unqueued();

// Windows: starts an overlapped TransmitFile of `count` bytes of `file` from
// `offset`, preceded by `head`, on the socket; `overlapped` is the OVERLAPPED
// whose completion reports it. Returns 0 when it is on its way, else the
// error code (the completion will then not come).
int start_transmit_file(std::uintptr_t socket, const InputFile& file, std::uint64_t offset,
                        std::uint32_t count, std::string_view head, void* overlapped);

}  // namespace qlws
