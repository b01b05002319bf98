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
// (Connections are bounded by the process's descriptors: descriptor_budget.hpp.)
// Time for the first request of a new connection to arrive: a client that
// connects and says nothing holds a descriptor for no more than this.
inline constexpr std::chrono::seconds kFirstRequestTimeLimit{10};
// Time for each later request to arrive, counted from the moment the
// connection is ready for it: an idle keep-alive connection or a slow sender
// is dropped.
inline constexpr std::chrono::seconds kReadTimeLimit{30};
// Time for each piece of an answer to be taken by the client.
inline constexpr std::chrono::seconds kWriteTimeLimit{60};
// Answers go out in pieces of this size (one piece per write time limit).
inline constexpr std::size_t kWritePiece = 256 * 1024;
// A piece of a file body where it is copied through the program (Windows
// client editions).
inline constexpr std::size_t kCopyPiece = 64 * 1024;
// Files up to this size are kept in memory between requests (checked against
// the file on disk each time); larger ones go from the file to the socket.
inline constexpr std::uint64_t kCachedFileLimit = 256 * 1024;
// Bytes of files a serving thread keeps in memory at most.
inline constexpr std::uint64_t kFileCacheBytes = 4 * 1024 * 1024;

// A request target is logged up to this many bytes, the rest cut and the cut
// marked: the log keeps what a launcher asked for, not what an attacker sent.
inline constexpr std::size_t kLoggedTargetBytes = 512;

// Of a request's Referer and User-Agent (for the access log and the traffic
// statistics) this many bytes are kept at most, cut at a UTF-8 character;
// the rest of a longer value is never copied. More than the access log's
// fields take (access_line.hpp checks it), so that a value cut here is cut
// again by the line and marked there. Two buffers of this size at most per
// connection, reused from one request to the next.
inline constexpr std::size_t kKeptHeaderBytes = 2048;

}  // namespace qlws::http_limits
