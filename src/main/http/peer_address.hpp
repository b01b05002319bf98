// The other end of a connection, as the system gave it: kept as an address
// and a port until a line is written, so that what counts clients compares
// bytes and only what writes a line formats text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qlws {

struct PeerAddress {
  // IPv4 as its IPv4-mapped IPv6 form (::ffff:a.b.c.d), so that one client
  // has one value whichever socket family accepted it.
  std::array<std::uint8_t, 16> bytes{};
  std::uint16_t port = 0;
  bool known = false;

  static PeerAddress v4(std::array<std::uint8_t, 4> address, std::uint16_t port);
  static PeerAddress v6(const std::array<std::uint8_t, 16>& address, std::uint16_t port);

  bool is_v4() const;
  bool operator==(const PeerAddress&) const = default;
};

// "203.0.113.5", "2001:db8::1" (RFC 5952's short form); empty when not known.
std::string address_text(const PeerAddress& peer);
// The same text added to `out`, for a writer that reuses its buffer.
void append_address_text(std::string& out, const PeerAddress& peer);
// "203.0.113.5:51234", "[2001:db8::1]:51234"; empty when not known.
std::string client_text(const PeerAddress& peer);
// The same text added to `out`.
void append_client_text(std::string& out, const PeerAddress& peer);

}  // namespace qlws
