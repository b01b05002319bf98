// Every bound of the HTTP services in one place. A launcher asks for a short
// text file; anything far beyond that is a client gone wrong or an attack, and
// must not be able to hold a serving slot or the program's memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qlws::http_limits {

// Request line plus headers. Browsers with many cookies stay well below this.
inline constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderCount = 100;
// A request body (none is expected: only GET and HEAD are served) is read and
// discarded up to this size, so the next pipelined request starts in the right
// place; a larger body closes the connection.
inline constexpr std::uint64_t kMaxRequestBody = 64 * 1024;
// Open connections per server; further clients wait in the listen backlog.
inline constexpr std::size_t kMaxConnections = 512;
// Time for a whole request to arrive, counted from the moment the connection
// is ready for it: an idle keep-alive connection or a slow sender is dropped.
inline constexpr std::chrono::seconds kReadTimeLimit{30};
// Time for each piece of an answer to be taken by the client.
inline constexpr std::chrono::seconds kWriteTimeLimit{60};
// Answers go out in pieces of this size (one piece per write time limit).
inline constexpr std::size_t kWritePiece = 256 * 1024;
// Files larger than this are streamed from disk instead of read whole.
inline constexpr std::uint64_t kStreamThreshold = 8 * 1024 * 1024;
// In-memory answer bytes a server may hold for clients that read slowly; past
// this, further files are streamed from disk instead of read whole.
inline constexpr std::uint64_t kMaxBufferedBodyBytes = 64 * 1024 * 1024;

}  // namespace qlws::http_limits
