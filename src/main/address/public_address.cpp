#include "main/address/public_address.hpp"

#include "common/text/utf8.hpp"
#include "common/text/whitespace.hpp"
#include "common/product.hpp"
#include "platform/https_client.hpp"

namespace qlws {

namespace {

// Only the start of an answer is read: a plain address is short, and a service
// that answers with a page must not make us read the page.
constexpr std::size_t kAnswerBytes = 256;

struct Range {
  Ipv4Address base;
  int prefix;
};

// Every range that is not a public unicast address.
constexpr Range kNonPublic[] = {
    {{0, 0, 0, 0}, 8},       {{10, 0, 0, 0}, 8},     {{100, 64, 0, 0}, 10},
    {{127, 0, 0, 0}, 8},     {{169, 254, 0, 0}, 16}, {{172, 16, 0, 0}, 12},
    {{192, 0, 0, 0}, 24},    {{192, 0, 2, 0}, 24},   {{192, 88, 99, 0}, 24},
    {{192, 168, 0, 0}, 16},  {{198, 18, 0, 0}, 15},  {{198, 51, 100, 0}, 24},
    {{203, 0, 113, 0}, 24},  {{224, 0, 0, 0}, 3},
};

std::uint32_t as_number(const Ipv4Address& a) {
  return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) |
         std::uint32_t{a[3]};
}

bool in_range(const Ipv4Address& address, const Range& range) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
  return (as_number(address) & mask) == (as_number(range.base) & mask);
}

// One decimal number 0–255 without leading zeros.
std::optional<std::uint8_t> parse_octet(std::string_view part) {
  // Three digits at most keep value within 999, so it cannot overflow before the check against
  // 255.
  if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
  unsigned value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// The address a service answered, if its answer is a usable one.
std::optional<std::string> ask_service(std::string_view service, std::chrono::milliseconds limit,
                                       HttpCancel* cancel) {
  HttpRequest request;
  request.url = std::string(service);
  request.time_limit = limit;
  request.cancel = cancel;
  const auto answer = http_fetch(request, kAnswerBytes);
  if (!answer || !is_valid_utf8(answer->body)) return std::nullopt;
  const std::string_view text = trim_white_space(answer->body);
  const auto address = parse_dotted_quad(text);
  if (!address || !is_public_ipv4(*address)) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<Ipv4Address> parse_dotted_quad(std::string_view text) {
  Ipv4Address address{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t dot = text.find('.');
    // A dot must follow each of the first three numbers and not the fourth: 1.2.3 fails at i = 2,
    // and 1.2.3.4.5 at i = 3.
    if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
    // On the last pass dot is npos and substr takes the whole rest, so a trailing port as in 4:80
    // fails in parse_octet.
    const auto octet = parse_octet(text.substr(0, dot));
    if (!octet) return std::nullopt;
    address[i] = *octet;
    text = i < 3 ? text.substr(dot + 1) : std::string_view();
  }
  return address;
}

std::string format_dotted_quad(const Ipv4Address& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}

bool is_public_ipv4(const Ipv4Address& address) {
  for (const auto& range : kNonPublic) {
    if (in_range(address, range)) return false;
  }
  return true;
}

std::optional<std::string> discover_public_address(std::span<const std::string_view> services,
                                                   std::chrono::milliseconds per_request, HttpCancel* cancel) {
  for (const auto service : services) {
    // Without this check, a request ended by the cancel would just lead on to the next service.
    if (cancel && cancel->cancelled()) break;
    if (auto address = ask_service(service, per_request, cancel)) return address;
  }
  return std::nullopt;
}

std::optional<std::string> validate_typed_server_address(std::string_view text) {
  const auto address = parse_dotted_quad(trim_white_space(text));
  if (!address) return std::nullopt;
  const bool all_zero = as_number(*address) == 0;
  const bool broadcast = as_number(*address) == 0xFFFFFFFFu;
  const bool multicast = (*address)[0] >= 224 && (*address)[0] <= 239;
  if (all_zero || broadcast || multicast) return std::nullopt;
  return format_dotted_quad(*address);
}

}  // namespace qlws
