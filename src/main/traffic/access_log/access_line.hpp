// One line of the access log per answered request, in Apache's "vhost
// combined" form, which GoAccess reads as --log-format=VCOMBINED:
//
//   {vhost}:{port} {client} - - [{dd/Mon/yyyy:HH:MM:SS +0800}] "{request}" {status} {bytes} "{referer}" "{user agent}"
//
// Made on the serving thread for every request, so a format object is kept
// per serving thread: it appends into a buffer it reuses and formats the
// time once per second.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/utf8.hpp"
#include "main/http/http_limits.hpp"
#include "main/http/service_id.hpp"
#include "main/traffic/request_record.hpp"

namespace qlws {

// What the fields from the request may take of a line, in bytes as written
// (escaped). GoAccess reads lines of up to 4 KiB and takes a longer one for
// two invalid ones, and a line's other fields take a few hundred bytes at
// most (a site name of 64 characters included). A field that does not fit
// is cut at a UTF-8 character boundary, never inside an escape, and
// kCutMark (common/text/utf8.hpp) follows it within the limit, as in the activity log.
inline constexpr std::size_t kAccessMethodLimit = 64;
inline constexpr std::size_t kAccessTargetLimit = 1536;
inline constexpr std::size_t kAccessRefererLimit = 768;
inline constexpr std::size_t kAccessAgentLimit = 1024;
// The server keeps a Referer or User-Agent up to kKeptHeaderBytes, stepping
// back up to three bytes to a character boundary. What it kept of a longer
// value must still be longer than the field's limit, or the line would
// write it whole, unmarked, as if nothing had been cut.
static_assert(http_limits::kKeptHeaderBytes - 3 > std::max(kAccessRefererLimit, kAccessAgentLimit));

// The client of a line whose peer address is not known. GoAccess counts a
// line whose client is "-" as failed; the unspecified address is never the
// address of a real peer, so it marks "not known" and keeps the line valid.
inline constexpr std::string_view kUnknownAccessClient = "0.0.0.0";

// The service as the vhost field shows it: "列表", or "网页/{site}" with the
// bytes that would end or split the field (space, ':', '"', '%', control
// bytes) percent-encoded. UTF-8 is kept as it is.
void append_access_vhost(std::string& out, const ServiceId& service);

// A quoted field's text with '"' and '\' escaped as \" and \\ and the
// control bytes (below 0x20, and 0x7f) as \xhh; other bytes, UTF-8
// included, as they are. At most `limit` bytes are appended (see above).
void append_access_escaped(std::string& out, std::string_view text, std::size_t limit);

class AccessLineFormat {
 public:
  // `port`: the port the service listens on, the vhost field's port.
  AccessLineFormat(const ServiceId& service, std::uint16_t port);

  // The line of `record`, ending in "\n"; valid until the next call.
  std::string_view line(const RequestRecord& record);

 private:
  void append_time(std::int64_t unix_seconds);

  std::string prefix_;  // "{vhost}:{port} "
  std::string line_;
  // "[dd/Mon/yyyy:HH:MM:SS +0800]" of `time_second_`.
  std::int64_t time_second_ = 0;
  bool time_valid_ = false;
  std::array<char, 48> time_{};
  std::size_t time_length_ = 0;
};

}  // namespace qlws
