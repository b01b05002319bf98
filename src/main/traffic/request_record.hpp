// One answered request as its serving thread saw it: what the access log
// writes a line of and what the traffic statistics count. The views point
// into the serving thread's buffers and live for the call they are passed to.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "main/http/peer_address.hpp"

namespace qlws {

struct RequestRecord {
  std::int64_t unix_seconds = 0;  // wall clock when the answer began
  PeerAddress client;
  // The request line as sent; an empty method: the request could not be
  // read (a refusal such as 400 or 431, answered before any line was known).
  std::string_view method;
  std::string_view target;
  unsigned version = 11;  // 10 for HTTP/1.0, 11 for HTTP/1.1
  unsigned status = 0;
  std::uint64_t body_bytes = 0;  // of the answer's body (0 for HEAD)
  std::string_view referer;      // empty: the header was absent
  std::string_view user_agent;   // empty: the header was absent
  // A 200 answer with a file: its path relative to the service's root,
  // "/"-separated, the path its visit counter is kept under.
  std::optional<std::string_view> visit;
};

}  // namespace qlws
