/*
 * Turns the text of an http or https address into an HttpUrl and back, and works out where a
 * redirect leads. parse_http_url drops the fragment, splits the rest at the first "/" or "?",
 * checks the host and port, and then encodes the target. resolve_location hands references with a
 * scheme or a leading "//" to parse_http_url; for the others it copies the base and changes just
 * the target. Input that is refused comes back as nullopt, and no state is kept between calls.
 */
#include "platform/http_url.hpp"

#include <charconv>
#include <vector>

#include "common/text/ascii.hpp"

namespace qlws {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
bool is_hex_digit(char c) { return is_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f'); }

// Percent-encodes spaces and non-ASCII bytes; refuses other control bytes.
std::optional<std::string> clean_target(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // As a signed char, a byte from 0x80 up would be negative, so the comparison and the table
    // index need the unsigned value. Byte 0xE4 becomes "%E4"; a "%" already in the text passes
    // unchanged, so existing escapes are not encoded twice.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || byte >= 0x80) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else if (byte < 0x20 || byte == 0x7F) {
      return std::nullopt;
    } else {
      out += c;
    }
  }
  return out;
}

bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (const char c : host.substr(1, host.size() - 2)) {
      if (!is_hex_digit(c) && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (const char c : host) {
    if (!is_alnum(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// Splits "host[:port]" and checks both parts.
bool parse_authority(std::string_view authority, HttpUrl& url) {
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t colon = authority.rfind(':');
  // A colon inside brackets belongs to the address. In "[::1]" the last colon (index 2) lies
  // before the bracket (4), so there is no port; in "[::1]:8080" the colon at 5 starts one.
  const bool has_port =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  if (has_port) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!valid_host(host)) return false;
  url.host = ascii_lowered(host);
  // Relies on url.secure, which parse_http_url sets before it calls this.
  url.port = url.secure ? 443 : 80;
  if (has_port) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so the end check is what refuses "80a". The range
    // check must come before the cast, which would turn 65536 into 0.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
      return false;
    }
    url.port = static_cast<std::uint16_t>(value);
  }
  return true;
}

std::string_view without_fragment(std::string_view text) {
  return text.substr(0, text.find('#'));
}

// RFC 3986 remove_dot_segments, on a path that starts with "/".
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t pos = 1;
  bool trailing_slash = false;
  // The bound includes path.size() so that a path ending in "/" yields a last empty segment, which
  // keeps its slash: "/a/" stays "/a/". "/a/b/.." drops "b" and sets trailing_slash, which gives
  // "/a/" as well.
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(pos, end - pos);
    trailing_slash = segment == "." || segment == "..";
    if (segment == "..") {
      // A ".." with nothing left to remove is ignored, so "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto segment : kept) {
    out += '/';
    out += segment;
  }
  if (trailing_slash || out.empty()) out += '/';
  return out;
}

// Resolves a path-relative reference ("a/b?q", "../c") against the base target.
std::string merge_relative(std::string_view base_target, std::string_view reference) {
  const std::string_view base_path = base_target.substr(0, base_target.find('?'));
  const std::size_t query = reference.find('?');
  const std::string_view ref_path = reference.substr(0, query);
  const std::string_view ref_query =
      query == std::string_view::npos ? std::string_view() : reference.substr(query);
  // Keeps the base up to its last "/"; its query was cut off first because it may hold slashes
  // too. Base "/x/y?q" with "../c" merges to "/x/../c" and ends as "/c".
  std::string merged(base_path.substr(0, base_path.rfind('/') + 1));
  merged += ref_path;
  return remove_dot_segments(merged) + std::string(ref_query);
}

bool has_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) return false;
  // A "/" or "?" before the colon means the text is a relative reference, as in "a/b:c".
  for (const char c : text.substr(0, colon)) {
    if (!is_alnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string HttpUrl::text() const {
  std::string out = secure ? "https://" : "http://";
  out += host;
  if (port != (secure ? 443 : 80)) {
    out += ':';
    out += std::to_string(port);
  }
  out += target;
  return out;
}

std::optional<HttpUrl> parse_http_url(std::string_view text) {
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  HttpUrl url;
  const std::string scheme = ascii_lowered(text.substr(0, sep));
  if (scheme == "https") {
    url.secure = true;
  } else if (scheme != "http") {
    return std::nullopt;
  }
  const std::string_view rest = without_fragment(text.substr(sep + 3));
  const std::size_t path_start = rest.find_first_of("/?");
  if (!parse_authority(rest.substr(0, path_start), url)) return std::nullopt;
  std::string target(path_start == std::string_view::npos ? "" : rest.substr(path_start));
  if (target.empty() || target.front() == '?') target.insert(target.begin(), '/');
  auto cleaned = clean_target(target);
  if (!cleaned) return std::nullopt;
  url.target = std::move(*cleaned);
  return url;
}

bool is_https_url(std::string_view text) {
  const auto url = parse_http_url(text);
  return url && url->secure;
}

std::optional<HttpUrl> resolve_location(const HttpUrl& base, std::string_view location) {
  location = without_fragment(location);
  if (has_scheme(location)) return parse_http_url(location);
  if (location.starts_with("//")) {
    return parse_http_url(std::string(base.secure ? "https:" : "http:") + std::string(location));
  }
  auto cleaned = clean_target(location);
  if (!cleaned) return std::nullopt;
  HttpUrl url = base;
  // An empty or fragment-only reference points back to the base itself.
  if (cleaned->empty()) return url;
  if (cleaned->front() == '/') {
    // Dots in the query are data, so it is split off before the segments are resolved.
    const std::size_t query = cleaned->find('?');
    url.target = remove_dot_segments(std::string_view(*cleaned).substr(0, query));
    if (query != std::string::npos) url.target += cleaned->substr(query);
  } else if (cleaned->front() == '?') {
    url.target = base.target.substr(0, base.target.find('?')) + *cleaned;
  } else {
    url.target = merge_relative(base.target, *cleaned);
  }
  return url;
}

}  // namespace qlws
