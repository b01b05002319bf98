// The machine's public IPv4 address: asked of public what-is-my-address
// services (in the background, see address_watch.hpp), or typed in by the
// operator when none of them gives a usable answer. The rules for what counts as an address live here; the dialog
// and the log lines are built on top of them by the start-up code.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/https_client.hpp"

namespace qlws {

using Ipv4Address = std::array<std::uint8_t, 4>;

// Four decimal numbers 0–255 separated by ".", without leading zeros and
// without anything else (no white space, no port).
std::optional<Ipv4Address> parse_dotted_quad(std::string_view text);

std::string format_dotted_quad(const Ipv4Address& address);

// False for this-network, private, shared, loopback, link-local, protocol,
// documentation, relay, benchmarking, multicast, reserved and broadcast ranges.
bool is_public_ipv4(const Ipv4Address& address);

inline constexpr std::chrono::milliseconds kAddressRequestLimit{4000};

// Asks the services in order (GET, no header of its own, each request limited
// to `per_request`) and returns the first answer whose first 256 bytes, as
// UTF-8 with surrounding white space trimmed, are a public dotted-quad address.
// Blocks the calling thread for up to one limit per service; `cancel`, when
// given, ends the request in progress and skips the rest.
std::optional<std::string> discover_public_address(
    std::span<const std::string_view> services,
    std::chrono::milliseconds per_request = kAddressRequestLimit, HttpCancel* cancel = nullptr);


// An address the operator typed in: surrounding white space is trimmed; it must
// be a dotted quad, not 0.0.0.0 or 255.255.255.255, and its first number not
// in 224–239. Private and loopback addresses are accepted. Returns the
// address in dotted-quad form, or nothing when it is refused.
std::optional<std::string> validate_typed_server_address(std::string_view text);

}  // namespace qlws
