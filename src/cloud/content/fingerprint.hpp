// The fingerprint that tells whether a list's cloud copy is still current. It
// is stored as text in the settings file, so its exact form must never change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlws {

// SipHash-1-3 (one compression round, three finalisation rounds) of `bytes`
// under the 128-bit key (k0, k1).
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// SipHash-1-3 with a zero key over the text's UTF-8 bytes, one byte 0xFF and
// the byte length as a little-endian u64; 16 lowercase hex digits.
std::string content_fingerprint(std::string_view text);

}  // namespace qlws
