// The 64-bit hash a client address is counted by, for the exact sets of the
// day and the HyperLogLog estimate alike.
#pragma once

#include <cstdint>

#include "main/http/peer_address.hpp"

namespace qlws {

// A hash of the 16 address bytes (a client is its address, whatever its port). For
// addresses that share their first 8 bytes, every IPv4 address among them
// (::ffff:a.b.c.d) and the addresses of one IPv6 /64, it is one-to-one, so
// the exact sets count such clients without any collision; two addresses
// of different /64s collide with a chance of 2^-64.
std::uint64_t client_hash(const PeerAddress& peer);

}  // namespace qlws
