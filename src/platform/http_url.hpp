// Addresses of outgoing requests: parsing an http/https URL into the parts the
// platform clients need, and resolving a redirect's Location against it. Done
// here rather than by each library so that both platforms follow the same
// targets and name them the same way in failure texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlws {

struct HttpUrl {
  bool secure = false;  // https
  std::string host;     // lower case; an IPv6 literal keeps its brackets
  std::uint16_t port = 80;
  std::string target;  // path and query, at least "/"; the fragment is dropped

  // "scheme://host[:port]target", the port only when it is not the default.
  std::string text() const;
};

// Parses an absolute http:// or https:// address. Refuses other schemes,
// user information, an empty host, a bad port and control characters; spaces
// and bytes above 0x7F in the path and query are percent-encoded.
std::optional<HttpUrl> parse_http_url(std::string_view text);

// Whether `text` is an address parse_http_url takes, with the scheme https.
bool is_https_url(std::string_view text);

// The address a Location header value points to, relative to `base`.
std::optional<HttpUrl> resolve_location(const HttpUrl& base, std::string_view location);

}  // namespace qlws
