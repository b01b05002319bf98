// A connection's peer as lines show it.
#include <gtest/gtest.h>

#include "main/http/peer_address.hpp"

namespace qlws {
namespace {

// Checks the text written for a peer in both address families, and that an IPv4-mapped IPv6
// address is the same value as the plain IPv4 one. The helper spreads up to eight 16-bit groups
// over the 16 bytes that PeerAddress::v6 takes. Groups left out stay zero at the end, so an empty
// list is "::"; a ninth group would run past the array.
std::array<std::uint8_t, 16> v6_bytes(std::initializer_list<unsigned> groups) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t i = 0;
  for (unsigned group : groups) {
    // High byte first, the order an address has on the wire: 0x2001 becomes 0x20, 0x01.
    bytes[i++] = static_cast<std::uint8_t>(group >> 8);
    bytes[i++] = static_cast<std::uint8_t>(group & 0xff);
  }
  return bytes;
}

TEST(PeerAddress, IsWrittenInTheShortFormsOfBothFamilies) {
  struct Case {
    PeerAddress peer;
    const char* address;
    const char* client;
  };
  const Case cases[] = {
      {PeerAddress::v4({203, 0, 113, 5}, 51234), "203.0.113.5", "203.0.113.5:51234"},
      {PeerAddress::v4({0, 0, 0, 0}, 1), "0.0.0.0", "0.0.0.0:1"},
      {PeerAddress::v6(v6_bytes({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 80), "2001:db8::1", "[2001:db8::1]:80"},
      {PeerAddress::v6(v6_bytes({0, 0, 0, 0, 0, 0, 0, 1}), 9), "::1", "[::1]:9"},
      {PeerAddress::v6(v6_bytes({}), 9), "::", "[::]:9"},
      // One zero group is not shortened; of two equal runs the first is.
      {PeerAddress::v6(v6_bytes({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), 9), "2001:db8:0:1:1:1:1:1",
       "[2001:db8:0:1:1:1:1:1]:9"},
      {PeerAddress::v6(v6_bytes({1, 0, 0, 2, 0, 0, 3, 4}), 9), "1::2:0:0:3:4", "[1::2:0:0:3:4]:9"},
      {PeerAddress::v6(v6_bytes({1, 0, 0, 2, 0, 0, 0, 4}), 9), "1:0:0:2::4", "[1:0:0:2::4]:9"},
      {PeerAddress::v6(v6_bytes({0xfe80, 0, 0, 0, 0, 0, 0, 0}), 9), "fe80::", "[fe80::]:9"},
      {PeerAddress{}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(address_text(c.peer), c.address);
    EXPECT_EQ(client_text(c.peer), c.client);
  }
}

TEST(PeerAddress, AnIpv4ClientIsOneValueInEitherFamily) {
  // The ffff group marks a mapped address; 0xcb00 and 0x7105 are the bytes 203, 0 and 113, 5.
  const PeerAddress mapped = PeerAddress::v6(v6_bytes({0, 0, 0, 0, 0, 0xffff, 0xcb00, 0x7105}), 7);
  EXPECT_TRUE(mapped.is_v4());
  EXPECT_EQ(mapped, PeerAddress::v4({203, 0, 113, 5}, 7));
  EXPECT_EQ(address_text(mapped), "203.0.113.5");
}

}  // namespace
}  // namespace qlws
