/*
 * Turns a list's text into a short hex string for comparing copies. content_fingerprint puts the
 * text, a marker byte and the length into one buffer, siphash13 feeds that to a SipState eight
 * bytes at a time, and the four state words are folded into one number.
 */
#include "cloud/content/fingerprint.hpp"

#include <bit>

namespace qlws {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t m) {
    // The word enters v3 before the round and v0 after it; another order or round count would
    // change every stored fingerprint.
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Eight bytes as a little-endian word, whatever the machine's byte order.
std::uint64_t load_le(std::string_view bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The inner cast keeps bytes from 0x80 up from being sign-extended over the higher bits.
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // For the text abc the stream is 12 bytes: whole is 8, and the last word holds 4 bytes with 12
  // in its top byte.
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(load_le(bytes.substr(i, 8)));
  // The last word holds the remaining bytes and, in its top byte, the length.
  s.absorb(load_le(bytes.substr(whole)) | (static_cast<std::uint64_t>(bytes.size()) << 56));
  s.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string content_fingerprint(std::string_view text) {
  std::string stream(text);
  stream.push_back('\xFF');
  const auto length = static_cast<std::uint64_t>(text.size());
  for (int i = 0; i < 8; ++i) stream.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  const std::uint64_t hash = siphash13(0, 0, stream);
  std::string hex(16, '0');
  // The lowest four bits go to the last place, and leading zeros stay, so the length is fixed.
  for (int i = 0; i < 16; ++i) hex[15 - i] = "0123456789abcdef"[(hash >> (4 * i)) & 0xF];
  return hex;
}

}  // namespace qlws
