/*
 * Keeps a peer's address in one 16-byte form and turns it into text. v4() puts the mapped prefix
 * before its four bytes and is_v4() looks for that same prefix, so an address that reaches v6()
 * already mapped is also written dotted. The append functions add to the caller's string, and
 * nothing for a peer that is not known; the functions returning a string run them on an empty one.
 */
#include "main/http/peer_address.hpp"

#include <algorithm>
#include <charconv>

namespace qlws {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

void append_number(std::string& out, unsigned value, int base = 10) {
  // Five digits are the most needed, for port 65535; to_chars writes no terminator, so its end
  // pointer bounds the text.
  char digits[8];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value, base).ptr);
}

// The longest run of two or more zero groups, the first of equal ones, is
// written "::" (RFC 5952, section 4.2).
void append_v6(std::string& out, const std::array<std::uint8_t, 16>& bytes) {
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) groups[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // Start 8 means no run: the writing loop ends at 7, so neither comparison with best_start
  // matches.
  std::size_t best_start = 8, best_length = 0;
  for (std::size_t i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && groups[end] == 0) ++end;
    // In 2001:db8:0:0:1:0:0:1 the run at 2 stays, as the one at 5 is not longer:
    // 2001:db8::1:0:0:1.
    if (end - i > best_length && end - i >= 2) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      // The loop's own ++i then lands on the first group after the run.
      i += best_length - 1;
      continue;
    }
    // The group after "::" gets no colon of its own.
    if (i > 0 && i != best_start + best_length) out += ':';
    append_number(out, groups[i], 16);
  }
}

}  // namespace

PeerAddress PeerAddress::v4(std::array<std::uint8_t, 4> address, std::uint16_t port) {
  PeerAddress peer;
  std::copy(kMappedPrefix.begin(), kMappedPrefix.end(), peer.bytes.begin());
  std::copy(address.begin(), address.end(), peer.bytes.begin() + 12);
  peer.port = port;
  peer.known = true;
  return peer;
}

PeerAddress PeerAddress::v6(const std::array<std::uint8_t, 16>& address, std::uint16_t port) {
  PeerAddress peer;
  peer.bytes = address;
  peer.port = port;
  peer.known = true;
  return peer;
}

bool PeerAddress::is_v4() const { return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin()); }

void append_address_text(std::string& out, const PeerAddress& peer) {
  if (!peer.known) return;
  if (peer.is_v4()) {
    for (std::size_t i = 12; i < 16; ++i) {
      if (i > 12) out += '.';
      append_number(out, peer.bytes[i]);
    }
  } else {
    append_v6(out, peer.bytes);
  }
}

std::string address_text(const PeerAddress& peer) {
  std::string text;
  append_address_text(text, peer);
  return text;
}

void append_client_text(std::string& out, const PeerAddress& peer) {
  if (!peer.known) return;
  const bool v6 = !peer.is_v4();
  // Brackets keep the port's colon apart from the address's.
  if (v6) out += '[';
  append_address_text(out, peer);
  if (v6) out += ']';
  out += ':';
  append_number(out, peer.port);
}

std::string client_text(const PeerAddress& peer) {
  std::string text;
  append_client_text(text, peer);
  return text;
}

}  // namespace qlws
