// Base64 and the recognition of protected forms, the same on every platform.
#include "platform/secret_text.hpp"

#include <array>

#include "platform/secret_store.hpp"

namespace qlws {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position in the alphabet is the six-bit value. '=' is not in it and gives -1, so padding in
// a place where base64_decode does not expect it makes the whole text invalid.
int sextet(char c) {
  const auto pos = kAlphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the casts a byte from 0x80 up would be sign-extended where char is signed and spoil
    // the bits above it. "Man" gives 0x4D616E, the sextets 19, 22, 5 and 46, and so "TWFu".
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    // One byte left over needs two digits, two bytes need three: "M" becomes "TQ==", "Ma" becomes
    // "TWE=".
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may be padded, and '=' in third place counts only when the fourth is '='
    // too.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    std::array<int, 4> s{};
    for (int k = 0; k < 4 - pad; ++k) {
      s[k] = sextet(text[i + k]);
      if (s[k] < 0) return std::nullopt;
    }
    // Padded places are still 0 here. "TR==" leaves 0x1000 below its single byte and is refused,
    // while "TQ==" leaves nothing.
    const unsigned v = s[0] << 18 | s[1] << 12 | s[2] << 6 | s[3];
    // Bits below the last whole byte must be zero, so each text has one decoding.
    if ((pad == 1 && (v & 0xFF)) || (pad == 2 && (v & 0xFFFF))) return std::nullopt;
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

bool is_protected_secret(std::string_view stored) {
  return stored.starts_with(kDpapiSecretPrefix) || stored.starts_with(kAesGcmSecretPrefix);
}

}  // namespace qlws
