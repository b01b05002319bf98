#include "main/traffic/stats/client_hash.hpp"

namespace qlws {

namespace {

// The finaliser of SplitMix64: a bijection of 64-bit values in which every
// input bit changes about half of the output bits.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t big_endian_64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

std::uint64_t client_hash(const PeerAddress& peer) {
  const std::uint64_t high = big_endian_64(peer.bytes.data());
  const std::uint64_t low = big_endian_64(peer.bytes.data() + 8);
  // For one `high`, low -> mix(low ^ c) is a bijection: no two such
  // addresses share a hash.
  return mix(low ^ mix(high + 0x9E3779B97F4A7C15ull));
}

}  // namespace qlws
